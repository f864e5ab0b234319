/*
 * Runs the kiosk against a mounted card image on a virtual X screen and times the way from a press
 * to the painted answer. Start lays out the demo in a work folder, attaches the card, starts
 * screen and process, and goes on to the first page; Press then clicks and waits. Timings come
 * from the kiosk's log: ReadAnnouncements turns its lines into seen_ and presses_, and used_ marks
 * how far they have been consumed. Card images stay in the build folder between runs, while the
 * work folder goes with the object.
 */
#include "KioskRig.h"

#include "ChildProcess.h"
#include "PhotoRules.h"
#include "VirtualScreen.h"
#include "core/Parametry.h"
#include "support/CardImage.h"

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

long long NowNs()
{
    // The kiosk's logged times are subtracted from this one, so both sides have to use the same
    // clock.
    timespec now {};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

// A file that cannot be opened reads as empty, which callers rely on for a missing stamp or a log
// not yet written.
std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Runs a program to its end, its output dropped; true when it succeeded.
bool Run(const std::vector<std::string>& argv, const std::vector<std::string>& env)
{
    Process p;
    if (!p.Start(argv, "", env, "/dev/null"))
        return false;
    const auto code = p.WaitExit(30s);
    return code && *code == 0;
}

// The client number keypad at (368, 280): 88 x 86 cells, rows from the bottom.
std::pair<int, int> ClientKey(int column, int row) { return {368 + 88 * column + 44, 280 + 345 - 86 * row - 43}; }
// Digits 1 to 9 fill rows 1 to 3 upwards and 0 sits in the bottom row. For '5', 4 % 3 = 1 and 4 /
// 3 + 1 = 2, so the click lands at (500, 410).
std::pair<int, int> ClientDigit(char d)
{
    return d == '0' ? ClientKey(1, 0) : ClientKey((d - '1') % 3, (d - '1') / 3 + 1);
}

} // namespace

std::string KioskRig::DataFolder()
{
    const std::string folder = BUILD_DIR "/bench/rig-data";
    fs::create_directories(folder);
    return folder;
}

std::vector<std::string> KioskRig::OnCores(std::vector<std::string> command, bool pinned)
{
    // taskset replaces itself with the command, so the process started here becomes the kiosk and
    // keeps its process id.
    if (pinned)
        command.insert(command.begin(), {"/usr/bin/taskset", "-c", "0,1"});
    return command;
}

std::string KioskRig::MakeCard(const std::string& name, const std::vector<CardFile>& files, long long bytes)
{
    if (!CardImage::Missing().empty())
        return {};
    std::string list;
    for (const CardFile& f : files) {
        std::error_code ec;
        // The list serves as the cache key: names, sources and sizes, not contents. A source that
        // is missing gets the error value as its size instead of throwing, and copying it fails
        // further down.
        list += f.OnCard + " " + f.Source + " " + std::to_string(fs::file_size(f.Source, ec)) + "\n";
    }
    const std::string image = DataFolder() + "/" + name + ".img", stamp = image + ".list";
    if (fs::exists(image) && ReadAll(stamp) == list)
        return image;
    // The stamp goes first and comes back only after a clean unmount, so a build that breaks off
    // midway is never taken for a finished image.
    fs::remove(stamp);
    const std::string staging = DataFolder() + "/" + name + "-staging";
    fs::create_directories(staging);
    CardImage card;
    if (!card.Make(image, bytes) || !card.Mount(staging))
        return {};
    for (const CardFile& f : files) {
        const fs::path to = fs::path(staging) / f.OnCard;
        fs::create_directories(to.parent_path());
        std::error_code ec;
        // copy_file refuses an existing target, so two entries with the same OnCard path make the
        // whole card fail.
        if (!fs::copy_file(f.Source, to, ec)) {
            card.Unmount(staging);
            return {};
        }
    }
    if (!card.Unmount(staging))
        return {};
    std::ofstream(stamp, std::ios::binary) << list;
    return image;
}

KioskRig::KioskRig(const Setup& setup) : setup_(setup)
{
    char pattern[] = "/tmp/kiosk-bench-XXXXXX";
    // mkdtemp fills in the X characters of pattern itself, which is why the array is writable and
    // is read after the call.
    work_ = ::mkdtemp(pattern) ? pattern : "/tmp/kiosk-bench";
    kiosk_ = work_ + "/kiosk";
}

KioskRig::~KioskRig()
{
    // The order matters: the kiosk stops before its card and screen go, and the card is unmounted
    // before remove_all, because the mount point lies inside work_ and deleting through it would
    // empty the card image.
    if (process_)
        process_->Stop();
    card_.reset(); // unmounts and detaches
    screen_.reset();
    std::error_code ec;
    fs::remove_all(work_, ec);
}

bool KioskRig::Configure()
{
    if (std::system(("bash '" DEMO_SOURCE_DIR "/layout.sh' '" + kiosk_ + "' --build '" BUILD_DIR "' >/dev/null").c_str()) != 0)
        return false;
    // Each setting replaces the value on the line after its key (Config.ini: CR LF, 1251).
    std::string config = ReadAll(kiosk_ + "/Config.ini");
    for (const auto& [key, value] : setup_.Config) {
        // A key that is not found fails the setup, so a benchmark does not run with a setting
        // silently left out.
        const std::size_t at = config.find(key + "\r\n");
        if (at == std::string::npos)
            return false;
        // Skips the key and its CR LF: a key of 5 characters found at 100 has its value at 107.
        // The value may change length, as only the text up to the next line end is replaced.
        const std::size_t from = at + key.size() + 2, to = config.find("\r\n", from);
        config.replace(from, to - from, value);
    }
    std::ofstream(kiosk_ + "/Config.ini", std::ios::binary) << config;
    return true;
}

bool KioskRig::Start()
{
    // Every failure below leaves its reason in why_ and returns at once; whatever was already
    // started is cleaned up by the destructor.
    if (std::string missing = CardImage::Missing(); !missing.empty())
        return why_ = "no card image: " + missing, false;
    if (!Configure())
        return why_ = "demo/layout.sh or the settings failed; build first", false;
    card_ = std::make_unique<CardImage>();
    if (!card_->Attach(setup_.Card))
        return why_ = "no loop device for " + setup_.Card, false;
    screen_ = std::make_unique<VirtualScreen>(work_ + "/xvfb.log");
    if (screen_->Display().empty())
        return why_ = "Xvfb did not start", false;
    process_ = std::make_unique<Process>();
    const std::vector<std::string> env{screen_->Env(), "LC_ALL=C.UTF-8", "KIOSK_TRACE_PAINT=1"};
    if (!process_->Start(OnCores({kiosk_ + "/kiosk"}, setup_.Pinned), kiosk_, env, work_ + "/kiosk.log"))
        return why_ = "the kiosk did not start", false;
    // The start screen becomes current at the first media poll, 3 s after start-up; a card
    // in before that is not offered.
    std::this_thread::sleep_for(4s);
    if (!CardIn())
        return why_ = "the card did not mount", false;
    if (!WaitFor("client", 20s))
        return why_ = "no client number screen (see " + work_ + "/kiosk.log)", false;
    if (!ClientNumber("2712"))
        return why_ = "the first page did not paint", false;
    return true;
}

bool KioskRig::ClientNumber(const std::string& number)
{
    for (char d : number) {
        const auto [x, y] = ClientDigit(d);
        Click(x, y);
    }
    // The bottom right key confirms the number. It goes through Press, which waits for the page,
    // while the digits only get Click's fixed pause.
    const auto [x, y] = ClientKey(2, 0);
    return Press(x, y, "page") >= 0;
}

void KioskRig::ReadAnnouncements()
{
    const std::string log = ReadAll(work_ + "/kiosk.log");
    if (log.size() <= logRead_)
        return;
    // Only the text past logRead_ is new. A line caught half written stays in pending_ until its
    // newline arrives with a later read.
    pending_ += log.substr(logRead_);
    logRead_ = log.size();
    for (std::size_t end; (end = pending_.find('\n')) != std::string::npos; pending_.erase(0, end + 1)) {
        std::istringstream line(pending_.substr(0, end));
        std::string tag;
        line >> tag;
        Announcement a;
        PressSeen p;
        if (tag == "kiosk-painted:" && line >> a.What >> a.Painted >> a.Ready)
            seen_.push_back(a);
        // The press time is logged in milliseconds and is scaled here to the nanoseconds of the
        // other times.
        if (tag == "kiosk-pressed:" && line >> p.Press >> p.Received)
            presses_.push_back({p.Press * 1000000LL, p.Received});
    }
}

bool KioskRig::WaitFor(const std::string& what, std::chrono::milliseconds limit)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    for (;;) {
        ReadAnnouncements();
        // Announcements of other screens are consumed on the way, so a later wait cannot find them
        // again.
        for (; used_ < seen_.size(); ++used_)
            if (seen_[used_].What == what) {
                ++used_;
                return true;
            }
        // Checked after the log has been read, so even a limit of zero gets one look; a kiosk that
        // has ended stops the wait early.
        if (std::chrono::steady_clock::now() >= end || !Running())
            return false;
        std::this_thread::sleep_for(2ms);
    }
}

double KioskRig::Press(int x, int y, const std::string& what, std::chrono::milliseconds limit)
{
    ReadAnnouncements();
    // Drops everything announced so far, or an earlier paint of the same screen would answer this
    // press.
    used_ = seen_.size();
    const std::size_t pressesBefore = presses_.size();
    const std::vector<std::string> env{screen_->Env()};
    Run({"/usr/bin/xdotool", "mousemove", std::to_string(x), std::to_string(y)}, env);
    // The press is timed from before xdotool starts: its start-up counts against the kiosk.
    const long long pressed = NowNs();
    if (!Run({"/usr/bin/xdotool", "click", "1"}, env))
        return -1;
    if (!WaitFor(what, limit))
        return -1;
    long long from = pressed;
    // The logged press is a better start than the time before xdotool ran. With pressed at 1000
    // ms, Press 1012, Received 1015 and Painted 1060, xdotool_ is 12, delivery_ is 3 and the
    // result 48. Without a press line the result counts from pressed, and both fields keep their
    // former values.
    if (presses_.size() > pressesBefore) {
        const PressSeen& press = presses_[pressesBefore];
        from = press.Press;
        xdotool_ = double(press.Press - pressed) / 1e6;
        delivery_ = double(press.Received - press.Press) / 1e6;
    }
    return double(seen_[used_ - 1].Painted - from) / 1e6;
}

double KioskRig::LastPaint() const
{
    // Measures the announcement consumed last, matched or skipped, so after a failed wait it may
    // belong to another screen.
    return used_ > 0 ? double(seen_[used_ - 1].Painted - seen_[used_ - 1].Ready) / 1e6 : 0;
}


void KioskRig::Click(int x, int y)
{
    screen_->Click(x, y);
    std::this_thread::sleep_for(200ms);
}

QImage KioskRig::Shot() const { return screen_->Shot(work_ + "/shot.png"); }

std::string KioskRig::Mount() const { return kiosk_ + "/card"; }

std::vector<std::string> KioskRig::Catalogue() const
{
    // Read from the same Config.ini that Configure changed, so the list follows the settings the
    // kiosk runs with. The card has to be mounted for its photos to be found.
    TParametry store(kiosk_ + "/Config.ini");
    const PhotoRules rules(store);
    std::vector<std::string> photos;
    // Depth first in listing order, as the kiosk walks a medium.
    std::function<void(const std::string&)> walk = [&](const std::string& folder) {
        for (const auto& entry : fs::directory_iterator(folder)) {
            if (entry.is_directory())
                walk(entry.path().string());
            else if (rules.IsPhoto(entry.path().filename().string(), entry.file_size()))
                photos.push_back(entry.path().string());
        }
    };
    walk(Mount());
    return photos;
}

// CardOut and CardIn need the card_ that Start creates; Start itself uses CardIn for the first
// insertion.
bool KioskRig::CardOut() { return card_->Unmount(Mount()); }
bool KioskRig::CardIn() { return card_->Mount(Mount()); }
pid_t KioskRig::Pid() const { return process_ ? process_->Pid() : -1; }
bool KioskRig::Running() const { return process_ && process_->Running(); }

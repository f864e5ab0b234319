#pragma once
// What an idle kiosk costs, the parts the idle benchmarks share: the real kiosk executable,
// laid out as the demo is, on a 1024 x 768 Xvfb screen (directly, or in the terminal's session:
// cage as an unprivileged user drawing into an Xvfb window), driven by real clicks through a
// customer's visit; at a resting screen the processor time of the kiosk and every process
// under it (the web engine's; in the session cage's too) over 30 seconds, in percent of one
// core, in three windows of 10 s (median and spread).
#include "CageSession.h"
#include "VirtualScreen.h"

#include <QColor>
#include <QImage>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <poll.h>
#include <random>
#include <sstream>
#include <sys/inotify.h>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace idle {

constexpr int Windows = 3;
constexpr int WindowSeconds = 10;
// The screens' layout on the 1024 x 768 screen: bottom panels follow the bottom edge.
constexpr int BrowserPanel = 768 - 153;
constexpr int ReviewPanel = 768 - 169;

[[noreturn]] inline void Fail(const std::string& what)
{
    std::fprintf(stderr, "bench_idle: %s\n", what.c_str());
    std::exit(1);
}

inline std::string ReadAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

inline void WriteAll(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// Processor ticks of a process and of all its descendants (the web engine's processes).
inline long long TreeTicks(pid_t root)
{
    std::map<pid_t, pid_t> parent;
    std::map<pid_t, long long> ticks;
    for (const auto& entry : fs::directory_iterator("/proc")) {
        const std::string name = entry.path().filename();
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        const std::string stat = ReadAll(entry.path() / "stat");
        const auto close = stat.rfind(')');
        if (close == std::string::npos)
            continue;
        std::istringstream fields(stat.substr(close + 2));
        std::string state;
        long long ppid = 0, skip = 0, utime = 0, stime = 0;
        fields >> state >> ppid;
        for (int i = 0; i < 9; ++i)
            fields >> skip;
        fields >> utime >> stime;
        const pid_t pid = std::stoi(name);
        parent[pid] = static_cast<pid_t>(ppid);
        ticks[pid] = utime + stime;
    }
    long long total = 0;
    for (const auto& [pid, t] : ticks)
        for (pid_t p = pid; p > 1; p = parent.count(p) ? parent[p] : 0)
            if (p == root) {
                total += t;
                break;
            }
    return total;
}

struct Figure {
    double Total;              // over the whole 30 s
    double Median, Low, High;  // of the 10 s windows
};

inline Figure Measure(pid_t kiosk)
{
    const double hz = static_cast<double>(::sysconf(_SC_CLK_TCK));
    std::vector<double> windows;
    const long long first = TreeTicks(kiosk);
    long long before = first;
    for (int w = 0; w < Windows; ++w) {
        std::this_thread::sleep_for(std::chrono::seconds(WindowSeconds));
        const long long after = TreeTicks(kiosk);
        windows.push_back(100.0 * static_cast<double>(after - before) / (hz * WindowSeconds));
        before = after;
    }
    std::sort(windows.begin(), windows.end());
    const double total = 100.0 * static_cast<double>(before - first) / (hz * WindowSeconds * Windows);
    return {total, windows[windows.size() / 2], windows.front(), windows.back()};
}

// A kiosk folder as the demo lays it out, showing only the one start page given.
inline fs::path LayOut(const fs::path& work, const std::string& name, const std::string& page)
{
    const fs::path kiosk = work / name;
    const std::string command = "bash '" DEMO_SOURCE_DIR "/layout.sh' '" + kiosk.string() + "' --build '" BUILD_DIR
                                "' >/dev/null";
    if (std::system(command.c_str()) != 0)
        Fail("demo/layout.sh failed; build first");
    std::string config = ReadAll(kiosk / "Config.ini");
    for (const char* other : {"\\pages\\start1.html\r\n", "\\pages\\start2.html\r\n"})
        if (page != other) {
            const auto at = config.find(other);
            if (at == std::string::npos)
                Fail("the demo Config.ini names no " + std::string(other));
            config.erase(at, std::string(other).size());
        }
    WriteAll(kiosk / "Config.ini", config);
    return kiosk;
}

// The moments the kiosk looks into its drive root: it opens the folder at every media poll.
class PollWatch {
public:
    explicit PollWatch(const fs::path& root) : Fd(::inotify_init1(IN_CLOEXEC | IN_NONBLOCK))
    {
        if (Fd < 0 || ::inotify_add_watch(Fd, root.c_str(), IN_OPEN) < 0)
            Fail("cannot watch " + root.string());
        Watcher = std::thread([this] { Run(); });
    }
    ~PollWatch()
    {
        Stop = true;
        Watcher.join();
        ::close(Fd);
    }

    // The first look at or after the moment, if one came.
    std::optional<std::chrono::steady_clock::time_point> FirstAfter(std::chrono::steady_clock::time_point t) const
    {
        const std::lock_guard<std::mutex> hold(Lock);
        for (const auto& look : Looks)
            if (look >= t)
                return look;
        return std::nullopt;
    }

private:
    void Run()
    {
        while (!Stop) {
            pollfd p{Fd, POLLIN, 0};
            if (::poll(&p, 1, 50) != 1)
                continue;
            const auto now = std::chrono::steady_clock::now();
            char events[4096];
            while (::read(Fd, events, sizeof events) > 0) {
            }
            const std::lock_guard<std::mutex> hold(Lock);
            Looks.push_back(now);
        }
    }

    int Fd;
    std::atomic<bool> Stop{false};
    mutable std::mutex Lock;
    std::vector<std::chrono::steady_clock::time_point> Looks;
    std::thread Watcher;
};

class Kiosk {
public:
    // The kiosk on the screen itself, or in the terminal's session: in cage, as the test user.
    Kiosk(const VirtualScreen& screen, const fs::path& folder, bool inSession = false)
        : Screen(screen), Folder(folder), InSession(inSession)
    {
        if (inSession)
            StartInSession();
        else if (!Direct.Start({(folder / "kiosk").string()}, folder.string(), {screen.Env(), "LC_ALL=C.UTF-8"},
                               (folder / "kiosk.log").string()))
            Fail("cannot start the kiosk");
        std::istringstream skin(ReadAll(folder / "Images/skin.txt"));
        for (std::string line; std::getline(skin, line);) {
            std::istringstream f(line);
            std::string file, colour;
            int w = 0, h = 0, x = 0, y = 0;
            f >> file >> w >> h >> x >> y >> colour;
            Probes[file] = {x, y, QColor(QString::fromStdString("#" + colour))};
        }
    }

    // The kiosk, or the session's leader: every process of the session descends from it.
    pid_t Pid() { return Process().Pid(); }

    // Waits until the start page shows: neither the black of an empty screen nor a white form.
    void WaitForStartPage()
    {
        WaitFor("the start page", [&](const QImage& shot) {
            const QColor c = shot.pixelColor(4, 4);
            return c != QColor(Qt::black) && c != QColor(Qt::white);
        });
    }

    // Waits until the skin picture File shows in its box at (X, Y).
    void WaitForPicture(const std::string& file, int x, int y)
    {
        const auto probe = Probes.find(file);
        if (probe == Probes.end())
            Fail(file + " is not in the skin");
        const Probe p = probe->second;
        WaitFor(file, [&](const QImage& shot) { return shot.pixelColor(x + p.X, y + p.Y) == p.Colour; });
    }

    // The sample card goes into the slot all at once, as a card does.
    void InsertCard()
    {
        const fs::path tray = Folder / "card-tray";
        if (!fs::exists(tray)) {
            const std::string make = "'" BUILD_DIR "/demo/kiosk_samplecard' '" + tray.string() + "' >/dev/null";
            if (std::system(make.c_str()) != 0)
                Fail("kiosk_samplecard failed");
        }
        OnCard.clear();
        for (const auto& entry : fs::directory_iterator(tray))
            OnCard.push_back(entry.path().filename());
        for (const fs::path& name : OnCard)
            fs::rename(tray / name, Folder / "card" / name);
    }

    // And out again, all at once, back into the tray: without a look into the drive root, so
    // that every look there is the kiosk's.
    void RemoveCard()
    {
        for (const fs::path& name : OnCard)
            fs::rename(Folder / "card" / name, Folder / "card-tray" / name);
        OnCard.clear();
    }

    // Seconds from a card in to the client number board and from the card out to the start
    // page (screenshots as fast as they come), each also from the media poll that saw the
    // change; over cards in a row, each put in and taken out at a moment of no relation to
    // the poll.
    struct CardTimes {
        std::vector<double> In, Out, InAfterPoll, OutAfterPoll;
    };
    CardTimes TimeCards(int cards)
    {
        InsertCard(); // the sample card is made once, before the clock runs
        RemoveCard();
        WaitForStartPage();
        const PollWatch polls(Folder / "card");
        std::mt19937 random(7);
        std::uniform_int_distribution<int> moment(0, 2999);
        CardTimes times;
        const auto step = [&](auto change, auto shown, std::vector<double>& all, std::vector<double>& afterPoll) {
            std::this_thread::sleep_for(std::chrono::milliseconds(moment(random)));
            const auto from = std::chrono::steady_clock::now();
            change();
            shown();
            const auto seen = std::chrono::steady_clock::now();
            all.push_back(std::chrono::duration<double>(seen - from).count());
            if (const auto poll = polls.FirstAfter(from))
                afterPoll.push_back(std::chrono::duration<double>(seen - *poll).count());
        };
        for (int i = 0; i < cards; ++i) {
            step([&] { InsertCard(); }, [&] { WaitForPicture("taborder.png", 360, 168); }, times.In, times.InAfterPoll);
            step([&] { RemoveCard(); }, [&] { WaitForStartPage(); }, times.Out, times.OutAfterPoll);
        }
        return times;
    }

    void Click(int x, int y)
    {
        if (!Screen.Click(x, y))
            Fail("xdotool failed");
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }

    // Digit or 'K' (OK) on the client number keypad at (368, 280), 88 x 86 cells.
    void ClientKey(char key)
    {
        const int c = key == 'K' ? 2 : key == '0' ? 1 : (key - '1') % 3;
        const int r = key == 'K' || key == '0' ? 0 : (key - '1') / 3 + 1;
        Click(368 + 88 * c + 44, 280 + 345 - 86 * r - 43);
    }

    // Digit on the editor's keypad at (696, 104), 85 x 84 cells.
    void EditorKey(char key)
    {
        const int c = key == '0' ? 1 : (key - '1') % 3;
        const int r = key == '0' ? 0 : (key - '1') / 3 + 1;
        Click(696 + 85 * c + 42, 104 + 337 - 84 * r - 42);
    }

    // From the start page to the browser's first page, filled.
    void UpToBrowser()
    {
        InsertCard();
        WaitForPicture("taborder.png", 360, 168);
        for (char key : std::string("2712K"))
            ClientKey(key);
        WaitForPicture("tabsumm.png", 248, BrowserPanel + 32);
        Settle();
    }

    // Whatever was started by the last step (a page of thumbnails, a page load) has ended.
    static void Settle() { std::this_thread::sleep_for(std::chrono::seconds(4)); }

    bool Alive() { return Process().Running(); }

private:
    struct Probe {
        int X = 0, Y = 0;
        QColor Colour;
    };

    template <class Ready> void WaitFor(const std::string& what, Ready ready)
    {
        const std::string shot = (Folder / "screen.png").string();
        for (auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
             std::chrono::steady_clock::now() < end;) {
            if (!Process().Running())
                Fail("the kiosk ended; see " + (Folder / "kiosk.log").string());
            const QImage image = Screen.Shot(shot);
            if (!image.isNull() && ready(image))
                return;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        Fail(what + " did not show; see " + shot);
    }


    // As the unit runs it, with the bench's own user, home and runtime folder.
    void StartInSession()
    {
        if (!CageSession::Missing().empty())
            Fail("no session here: " + CageSession::Missing());
        if (!CageSession::EnsureUser(CageSession::TestUser))
            Fail("cannot make the user " + std::string(CageSession::TestUser));
        const fs::path home = Folder / "home";
        fs::create_directories(home);
        const std::string own = "chown -R " + std::string(CageSession::TestUser) + ": '" + Folder.string() + "'";
        if (std::system(own.c_str()) != 0)
            Fail("cannot hand the kiosk folder to the session's user");
        const std::map<std::string, std::string> env = {{"HOME", home.string()},
                                                        {"LC_ALL", "C.UTF-8"},
                                                        {"QT_QPA_PLATFORM", "wayland"},
                                                        {"XDG_SESSION_TYPE", "wayland"}};
        if (!Session.Start(Screen, CageSession::TestUser, Folder.string(),
                           {"/usr/bin/cage", "-d", "--", (Folder / "kiosk").string()}, env, (Folder / "kiosk.log").string()) ||
            !Session.FillScreen(Screen, 1024, 768))
            Fail("cannot start cage; see " + (Folder / "kiosk.log").string());
    }

    ::Process& Process() { return InSession ? Session.Process() : Direct; }

    const VirtualScreen& Screen;
    fs::path Folder;
    bool InSession;
    ::Process Direct;
    CageSession Session;
    std::map<std::string, Probe> Probes;
    std::vector<fs::path> OnCard; // what InsertCard put into the drive root
};

inline void Report(const char* name, const Figure& f)
{
    std::printf("%-38s %6.2f %% of a core over %d s (10 s windows: median %.2f, %.2f to %.2f)\n", name, f.Total,
                Windows * WindowSeconds, f.Median, f.Low, f.High);
    std::fflush(stdout);
}

} // namespace idle


// The medium walk against parallel walkers on the same exFAT card image through exfat-fuse,
// mounted afresh before every side of every round so that each starts in the same cache
// state. The kiosk's side is its walk (TDisk::Poll, the catalogue printed a line per photo)
// in a process of its own, this program started again with --walk: the walk is the same code,
// but the process is not the kiosk. The peers, in their best form:
//   fdfind -u -t f -e jpg -S +MINb ROOT   (fd walks on all cores)
//   eight find processes at once, each over an eighth of the photo folders:
//     find FOLDER... -iname '*jpg' -type f -size +MINc
// All three print a line per photo and must list the same photos. Two cards of 10 000
// photos (plus small ones and clips, 13 000 files): a camera's (DCIM, 100 folders of 100)
// and a home computer's (200 sibling folders at the root). Rounds rotate who goes first;
// each line gives the median of the rounds' ratios and their spread, on all cores and with
// every side under taskset on cores 0 and 1:
//   scan-card: camera card, 15 cores: W x fd (low-high), F x 8 finds (low-high); medians
// The card images are made once in a folder next to this program and reused.
#include "core/Parametry.h"
#include "media/Disk.h"
#include "platform/files/Paths.h"
#include "support/CardImage.h"
#include "../Processes.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <sched.h>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

constexpr int Rounds = 7;
constexpr int PinnedRounds = 5;
constexpr int Finds = 8;
constexpr long long CardBytes = 256LL << 20;
constexpr off_t MinSize = 2000; // exFAT holds no sparse files: small photos, a small limit

using bench::Command;

void Fail(const std::string& what)
{
    std::perror(what.c_str());
    std::exit(1);
}

void MakeFile(const std::string& path, off_t size)
{
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0 || ::ftruncate(fd, size) != 0)
        Fail(path);
    ::close(fd);
}

void WriteText(const std::string& path, const std::string& text)
{
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0 || ::write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size()))
        Fail(path);
    ::close(fd);
}

void MakeFolder(const std::string& path)
{
    if (::mkdir(path.c_str(), 0755) != 0 && errno != EEXIST)
        Fail(path);
}

// A card's layout: the folders that hold the photos, each with so many photos (and a fifth
// as many too small, and a tenth as many clips and pictures of other kinds).
struct Layout {
    const char* Name;
    std::vector<std::string> Folders; // relative to the root, ending in "/"
    int Photos;
};

Layout CameraLayout()
{
    Layout l{"camera card (DCIM, 100 folders of 100)", {}, 100};
    for (int f = 0; f < 100; ++f)
        l.Folders.push_back("DCIM/" + std::to_string(100 + f) + "CANON/");
    return l;
}

Layout SiblingLayout()
{
    Layout l{"200 sibling folders", {}, 50};
    for (int f = 0; f < 200; ++f)
        l.Folders.push_back("Photos " + std::to_string(2000 + f / 12) + "-" + std::to_string(1 + f % 12) + " #" +
                            std::to_string(f) + "/");
    return l;
}

void MakeTree(const std::string& root, const Layout& layout)
{
    int n = 0;
    for (const std::string& folder : layout.Folders) {
        std::string path = root;
        for (std::size_t at = 0, end; (end = folder.find('/', at)) != std::string::npos; at = end + 1)
            MakeFolder(path = root + folder.substr(0, end + 1));
        for (int i = 0; i < layout.Photos; ++i, ++n)
            MakeFile(path + "IMG_" + std::to_string(10000 + n) + (i % 3 ? ".JPG" : ".jpg"), MinSize + 1 + 7 * i);
        for (int i = 0; i < layout.Photos / 5; ++i, ++n)
            MakeFile(path + "SMALL_" + std::to_string(10000 + n) + ".JPG", MinSize - 50 * i);
        for (int i = 0; i < layout.Photos / 10; ++i, ++n)
            MakeFile(path + "CLIP_" + std::to_string(10000 + n) + (i % 2 ? ".MOV" : ".png"), MinSize + 100);
    }
}

struct Sides {
    std::vector<Command> Walk, Fd, Finds;
};

Sides SidesOn(const std::string& root, const std::string& config, const Layout& layout, bool pinned)
{
    const auto onCores = [pinned](Command c) {
        if (pinned)
            c.insert(c.begin(), {"taskset", "-c", "0,1"});
        return c;
    };
    // fd's size test takes at least, find's more than.
    const std::string atLeast = std::string("+").append(std::to_string(MinSize + 1)).append("b");
    const std::string moreThan = std::string("+").append(std::to_string(MinSize)).append("c");
    Sides s;
    s.Walk = {onCores({ExeFolder() + "bench_scan", "--walk", root, config, std::to_string(MinSize)})};
    s.Fd = {onCores({"fdfind", "-u", "-t", "f", "-e", "jpg", "-S", atLeast, ".", root})};
    // Eight finds, each over every eighth photo folder: the split a shop would script.
    for (int k = 0; k < Finds; ++k) {
        Command c{"find"};
        for (std::size_t f = std::size_t(k); f < layout.Folders.size(); f += Finds)
            c.push_back(root + layout.Folders[f]);
        for (const char* a : {"-iname", "*jpg", "-type", "f", "-size"})
            c.push_back(a);
        c.push_back(moreThan);
        s.Finds.push_back(onCores(c));
    }
    return s;
}

// The sorted lines the commands print, paths relative to root.
std::vector<std::string> Output(const std::vector<Command>& commands, const std::string& root)
{
    std::vector<std::string> lines;
    for (const Command& c : commands) {
        std::string line;
        for (const std::string& a : c)
            line += "'" + a + "' ";
        FILE* out = ::popen(line.c_str(), "r");
        char buffer[4096];
        while (out && std::fgets(buffer, sizeof buffer, out)) {
            std::string l(buffer);
            l.erase(l.find_last_not_of("\n") + 1);
            if (l.rfind(root, 0) == 0)
                l.erase(0, root.size());
            l.erase(0, l.find_first_not_of('/'));
            lines.push_back(l);
        }
        if (out)
            ::pclose(out);
    }
    std::sort(lines.begin(), lines.end());
    return lines;
}

std::string Config(const std::string& data)
{
    const std::string path = data + "Config.ini";
    WriteText(path, "[Orvanta][ExitKey]\r\nEXIT.KEY\r\n");
    return path;
}

struct Card {
    CardImage Image;
    std::string Mount;
    bool Mounted = false;

    void Remount()
    {
        if (Mounted && !Image.Unmount(Mount))
            std::exit(1);
        Mounted = Image.Mount(Mount);
        if (!Mounted)
            std::exit(1);
    }
};

// The card image of the layout, made once.
bool Prepare(Card& card, const std::string& data, const std::string& name, const Layout& layout)
{
    const std::string image = data + name + ".img";
    card.Mount = data + name + "-mnt/";
    MakeFolder(card.Mount);
    if (::access((image + ".done").c_str(), F_OK) == 0)
        return card.Image.Attach(image);
    std::fprintf(stderr, "bench_scan: making %s\n", image.c_str());
    if (!card.Image.Make(image, CardBytes) || !card.Image.Mount(card.Mount))
        return false;
    MakeTree(card.Mount, layout);
    if (!card.Image.Unmount(card.Mount))
        return false;
    WriteText(image + ".done", "");
    return true;
}

std::string Figure(Card& card, const std::string& config, const Layout& layout, bool pinned)
{
    const std::string label = std::string(layout.Name) + ", " +
                              (pinned ? std::string("2 cores") : std::to_string(std::thread::hardware_concurrency()) + " cores");
    const Sides sides = SidesOn(card.Mount, config, layout, pinned);
    card.Remount();
    const auto walk = Output(sides.Walk, card.Mount);
    card.Remount();
    const auto fd = Output(sides.Fd, card.Mount);
    card.Remount();
    const auto finds = Output(sides.Finds, card.Mount);
    std::printf("  %s: photos: walk %zu, fd %zu, finds %zu\n", label.c_str(), walk.size(), fd.size(), finds.size());
    if (walk.empty() || walk != fd || walk != finds)
        return "scan-card: " + label + ": not measured, the sides list different photos";
    std::vector<double> toFd, toFinds, w, f, e;
    for (int r = 0; r < (pinned ? PinnedRounds : Rounds); ++r) {
        double tw = 0, tf = 0, te = 0;
        const std::function<void()> run[] = {
            [&] { card.Remount(); tw = bench::Run(sides.Walk, 1); },
            [&] { card.Remount(); tf = bench::Run(sides.Fd, 1); },
            // The eight at once, whatever the cores: each waits on the card's FUSE daemon.
            [&] { card.Remount(); te = bench::Run(sides.Finds, Finds); }};
        for (int k = 0; k < 3; ++k)
            run[(r + k) % 3]();
        if (tw <= 0 || tf <= 0 || te <= 0)
            return "scan-card: " + label + ": not measured, a run failed";
        std::printf("    round %d: walk %.1f ms, fd %.1f ms, 8 finds %.1f ms\n", r + 1, tw, tf, te);
        w.push_back(tw), f.push_back(tf), e.push_back(te);
        toFd.push_back(tw / tf), toFinds.push_back(tw / te);
    }
    const auto ratio = [](const std::vector<double>& v, const char* peer) {
        const bench::Summary s = bench::Summarise(v);
        return bench::Fixed(s.Median) + " x " + peer + " (" + bench::Fixed(s.Low) + "-" + bench::Fixed(s.High) + ")";
    };
    char medians[160];
    std::snprintf(medians, sizeof medians, "; walk %.0f ms, fd %.0f ms, 8 finds %.0f ms", bench::Summarise(w).Median,
                  bench::Summarise(f).Median, bench::Summarise(e).Median);
    return "scan-card: " + label + ": " + ratio(toFd, "fd") + ", " + ratio(toFinds, "8 finds") + medians;
}

// The kiosk's side: a configuration, one poll that finds the medium and scans it, the
// catalogue printed as find prints its finds.
int Walk(const std::string& root, const std::string& config, const std::string& minSize)
{
    TParametry store(config);
    Parametry = &store;
    TDisk disk;
    disk.SetOption("Drv", root);
    disk.SetOption("Ext", "jpg");
    disk.SetOption("FileMinSize", minSize);
    disk.Poll();
    if (!disk.IsMounted())
        return 1;
    for (std::int32_t i = 0; i <= disk.LastIndex(); ++i) {
        std::fputs(NativePath(disk.FileName(i)).c_str(), stdout);
        std::fputc('\n', stdout);
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 5 && std::string(argv[1]) == "--walk")
        return Walk(argv[2], argv[3], argv[4]);
    if (std::string why = CardImage::Missing(); !why.empty()) {
        std::printf("scan-card: not measured, the card image %s\n", why.c_str());
        return 1;
    }
    if (std::system("command -v fdfind >/dev/null") != 0) {
        std::printf("scan-card: not measured, fdfind not found (package fd-find)\n");
        return 1;
    }
    const std::string data = ExeFolder() + "scan-data/";
    MakeFolder(data);
    const std::string config = Config(data);
    std::printf("bench_scan: the kiosk's walk (on %zu helper threads, a process of its own) against fd and 8 finds "
                "on exFAT card images, mounted afresh for each side; %d rounds (%d on 2 cores)\n",
                TFolderWalk::DefaultHelpers, Rounds, PinnedRounds);
    std::vector<std::string> lines;
    const std::pair<const char*, Layout> cards[] = {{"camera", CameraLayout()}, {"siblings", SiblingLayout()}};
    for (const auto& [name, layout] : cards) {
        Card card;
        if (!Prepare(card, data, name, layout)) {
            lines.push_back(std::string("scan-card: ") + layout.Name + ": not measured, the card image could not be made");
            continue;
        }
        for (bool pinned : {false, true}) {
            lines.push_back(Figure(card, config, layout, pinned));
            std::printf("  %s\n", lines.back().c_str());
        }
        if (card.Mounted)
            card.Image.Unmount(card.Mount);
    }
    for (const std::string& line : lines)
        std::printf("%s\n", line.c_str());
    return 0;
}

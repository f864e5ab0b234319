// The medium walk against find on the same tree, whole process against whole process:
// this program started again with --walk (configuration, TDisk::Poll, the catalogue printed
// a line per photo) and
//   find ROOT -iname '*jpg' -type f -size +MINc
// which also prints a line per photo, its tests cheapest first (the name costs nothing, the
// type comes with the listing, only the size needs a lookup). Paired runs, the side that
// goes first alternating from pair to pair:
//   - a plain folder, warm cache on both sides;
//   - an exFAT card image through exfat-fuse, mounted afresh before each side of each pair
//     (needs root).
// Prints each pair, the median of the pairs' ratios with their spread, and ends with
//   scan: R x find
//   scan-card: R x find
// The trees (14 000 files in 100 folders, 10 000 of them photos) are made once in a folder
// next to this program and reused.
#include "core/Parametry.h"
#include "media/Disk.h"
#include "platform/Paths.h"
#include "support/CardImage.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

constexpr int PlainPairs = 11;
constexpr int CardPairs = 7;
constexpr long long CardBytes = 256LL << 20;

using Argv = std::vector<std::string>;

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

// Ten groups of ten camera folders; each folder: 100 photos, 20 photos too small, 20 other files.
void MakeTree(const std::string& root, off_t minSize)
{
    int n = 0;
    for (int g = 0; g < 10; ++g) {
        const std::string group = root + "GROUP" + std::to_string(g) + "/";
        MakeFolder(group);
        for (int f = 0; f < 10; ++f) {
            const std::string folder = group + std::to_string(100 + f) + "CANON/";
            MakeFolder(folder);
            for (int i = 0; i < 100; ++i, ++n)
                MakeFile(folder + "IMG_" + std::to_string(10000 + n) + (i % 3 ? ".JPG" : ".jpg"), minSize + 1 + 7 * i);
            for (int i = 0; i < 20; ++i, ++n)
                MakeFile(folder + "SMALL_" + std::to_string(10000 + n) + ".JPG", minSize - 50 * i);
            for (int i = 0; i < 20; ++i, ++n)
                MakeFile(folder + "CLIP_" + std::to_string(10000 + n) + (i % 2 ? ".MOV" : ".png"), minSize + 100);
        }
    }
}

double Seconds(std::chrono::steady_clock::time_point from)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
}

// Runs a program to its end with its output going to outFd; returns the wall time.
double TimeProcess(const Argv& args, int outFd)
{
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, outFd, 1);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid;
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
        Fail(args[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    const double t = Seconds(start);
    posix_spawn_file_actions_destroy(&actions);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "bench_scan: %s failed\n", args[0].c_str());
        std::exit(1);
    }
    return t;
}

// The sorted lines a program prints.
std::vector<std::string> Output(const Argv& args)
{
    char temp[] = "/tmp/kiosk-bench-scan-XXXXXX";
    int fd = ::mkstemp(temp);
    TimeProcess(args, fd);
    std::string text;
    char buffer[65536];
    ::lseek(fd, 0, SEEK_SET);
    for (ssize_t r; (r = ::read(fd, buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<std::size_t>(r));
    ::close(fd);
    ::unlink(temp);
    std::vector<std::string> lines;
    for (std::size_t at = 0, end; (end = text.find('\n', at)) != std::string::npos; at = end + 1)
        lines.push_back(text.substr(at, end - at));
    std::sort(lines.begin(), lines.end());
    return lines;
}

struct Peers {
    Argv Walk;
    Argv Find;
};

Peers PeersOn(const std::string& root, const std::string& config, off_t minSize)
{
    const std::string self = ExeFolder() + "bench_scan";
    const std::string min = std::to_string(minSize);
    return {{self, "--walk", root, config, min},
            {"find", root, "-iname", "*jpg", "-type", "f", "-size", "+" + min + "c"}};
}

// Both list the same photos, or the comparison means nothing.
bool SameCatalogue(const Peers& peers, const std::function<void()>& prepare)
{
    prepare();
    const auto walk = Output(peers.Walk);
    prepare();
    const auto find = Output(peers.Find);
    std::printf("  photos: walk %zu, find %zu, %s\n", walk.size(), find.size(), walk == find ? "the same" : "DIFFERENT");
    return walk == find && !walk.empty();
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Paired runs; prepare runs before each side, untimed. Returns the median ratio walk / find.
double Pairs(const char* label, const Peers& peers, int pairs, const std::function<void()>& prepare)
{
    const int devNull = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    std::vector<double> walk, find, ratio;
    auto side = [&](const Argv& args) {
        prepare();
        return TimeProcess(args, devNull);
    };
    for (int i = 0; i < pairs; ++i) {
        double w, f;
        if (i % 2 == 0) {
            w = side(peers.Walk);
            f = side(peers.Find);
        } else {
            f = side(peers.Find);
            w = side(peers.Walk);
        }
        walk.push_back(w);
        find.push_back(f);
        ratio.push_back(w / f);
        std::printf("  pair %2d: walk %7.2f ms, find %7.2f ms, %.3f\n", i + 1, w * 1000, f * 1000, w / f);
    }
    ::close(devNull);
    std::printf("  %s median: walk %.2f ms (%.2f-%.2f), find %.2f ms (%.2f-%.2f)\n", label, Median(walk) * 1000,
                *std::min_element(walk.begin(), walk.end()) * 1000, *std::max_element(walk.begin(), walk.end()) * 1000,
                Median(find) * 1000, *std::min_element(find.begin(), find.end()) * 1000,
                *std::max_element(find.begin(), find.end()) * 1000);
    std::printf("  %s ratio of the pairs: median %.3f, spread %.3f-%.3f\n", label, Median(ratio),
                *std::min_element(ratio.begin(), ratio.end()), *std::max_element(ratio.begin(), ratio.end()));
    return Median(ratio);
}

std::string Config(const std::string& data)
{
    const std::string path = data + "Config.ini";
    WriteText(path, "[Orvanta][ExitKey]\r\nEXIT.KEY\r\n");
    return path;
}

std::string PlainFigure(const std::string& data)
{
    constexpr off_t minSize = 300000; // the kiosk's default; the files are sparse
    const std::string root = data + "plain/";
    if (::access((data + "plain.done").c_str(), F_OK) != 0) {
        std::fprintf(stderr, "bench_scan: making %s\n", root.c_str());
        std::system(("rm -rf '" + root + "'").c_str());
        MakeFolder(root);
        MakeTree(root, minSize);
        WriteText(data + "plain.done", "");
    }
    std::printf("plain folder %s, warm cache\n", root.c_str());
    const Peers peers = PeersOn(root, Config(data), minSize);
    auto nothing = [] {};
    if (!SameCatalogue(peers, nothing))
        std::exit(1);
    char line[64];
    std::snprintf(line, sizeof line, "scan: %.2f x find", Pairs("plain", peers, PlainPairs, nothing));
    return line;
}

std::string CardFigure(const std::string& data)
{
    if (std::string why = CardImage::Missing(); !why.empty())
        return "scan-card: skipped, the card figure " + why;
    constexpr off_t minSize = 2000; // exFAT holds no sparse files: small photos, a small limit
    const std::string image = data + "card.img";
    const std::string mount = data + "mnt/";
    MakeFolder(mount);
    CardImage card;
    if (::access((data + "card.done").c_str(), F_OK) != 0) {
        std::fprintf(stderr, "bench_scan: making %s\n", image.c_str());
        if (!card.Make(image, CardBytes) || !card.Mount(mount))
            return "scan-card: skipped, the card image could not be made";
        MakeTree(mount, minSize);
        if (!card.Unmount(mount))
            return "scan-card: skipped, the card image could not be unmounted";
        WriteText(data + "card.done", "");
    } else if (!card.Attach(image)) {
        return "scan-card: skipped, no loop device for the card image";
    }
    std::printf("exFAT card image %s through exfat-fuse at %s, mounted afresh for each side\n", image.c_str(),
                mount.c_str());
    bool mounted = false;
    auto remount = [&] {
        if (mounted && !card.Unmount(mount))
            std::exit(1);
        mounted = card.Mount(mount);
        if (!mounted)
            std::exit(1);
    };
    const Peers peers = PeersOn(mount, Config(data), minSize);
    if (!SameCatalogue(peers, remount))
        std::exit(1);
    char line[64];
    std::snprintf(line, sizeof line, "scan-card: %.2f x find", Pairs("card", peers, CardPairs, remount));
    card.Unmount(mount);
    return line;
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
    const std::string data = ExeFolder() + "scan-data/";
    MakeFolder(data);
    std::printf("cores: %u; the walk reads ahead on %zu helper threads\n", std::thread::hardware_concurrency(),
                TFolderWalk::DefaultHelpers);
    const std::string plain = PlainFigure(data);
    const std::string card = CardFigure(data);
    std::printf("%s\n%s\n", plain.c_str(), card.c_str());
    return 0;
}

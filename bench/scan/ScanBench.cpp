// Times a full TDisk::Scan of a generated medium side by side with
//   find ROOT -type f -iname '*jpg' -size +300000c
// on the same tree, warm cache, and prints the ratio of the medians as its last line.
// The tree (10 000 photos, 10 000 other files, 100 folders, all sparse) is made once
// under /tmp and reused.
#include "core/Parametry.h"
#include "media/Disk.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <malloc.h>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

const std::string Base = "/tmp/kiosk-bench-scan";
const std::string Root = Base + "/card/";
constexpr int Runs = 9;

void MakeFile(const std::string& path, off_t size)
{
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0 || ::ftruncate(fd, size) != 0) {
        std::perror(path.c_str());
        std::exit(1);
    }
    ::close(fd);
}

// Ten groups of ten folders; each folder: 100 photos, 50 small photos, 50 other files.
void MakeTree()
{
    if (::access((Base + "/done").c_str(), F_OK) == 0)
        return;
    std::fprintf(stderr, "bench_scan: making %s\n", Root.c_str());
    std::system(("rm -rf '" + Base + "'").c_str());
    ::mkdir(Base.c_str(), 0755);
    ::mkdir(Root.c_str(), 0755);
    int n = 0;
    for (int g = 0; g < 10; ++g) {
        std::string group = Root + "GROUP" + std::to_string(g) + "/";
        ::mkdir(group.c_str(), 0755);
        for (int f = 0; f < 10; ++f) {
            std::string folder = group + std::to_string(100 + f) + "CANON/";
            ::mkdir(folder.c_str(), 0755);
            for (int i = 0; i < 100; ++i, ++n)
                MakeFile(folder + "IMG_" + std::to_string(10000 + n) + (i % 3 ? ".JPG" : ".jpg"), 300001 + 997 * i);
            for (int i = 0; i < 50; ++i, ++n)
                MakeFile(folder + "SMALL_" + std::to_string(10000 + n) + ".JPG", 1000 + 5979 * i);
            for (int i = 0; i < 50; ++i, ++n)
                MakeFile(folder + "CLIP_" + std::to_string(10000 + n) + (i % 2 ? ".MOV" : ".png"), 400000 + 1000 * i);
        }
    }
    MakeFile(Base + "/Config.ini", 0);
    int fd = ::open((Base + "/Config.ini").c_str(), O_WRONLY | O_TRUNC);
    const char config[] = "[Orvanta][ExitKey]\r\nEXIT.KEY\r\n";
    if (::write(fd, config, sizeof config - 1) < 0)
        std::exit(1);
    ::close(fd);
    MakeFile(Base + "/done", 0);
}

double Seconds(std::chrono::steady_clock::time_point from)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
}

// Runs find on the tree with its output going to outFd; returns the wall time.
double TimeFind(int outFd)
{
    const char* argv[] = {"find", Root.c_str(), "-type", "f", "-iname", "*jpg", "-size", "+300000c", nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, outFd, 1);
    auto start = std::chrono::steady_clock::now();
    pid_t pid;
    if (posix_spawnp(&pid, "find", &actions, nullptr, const_cast<char**>(argv), environ) != 0) {
        std::perror("find");
        std::exit(1);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    double t = Seconds(start);
    posix_spawn_file_actions_destroy(&actions);
    return t;
}

int FindCount()
{
    char temp[] = "/tmp/kiosk-bench-find-XXXXXX";
    int fd = ::mkstemp(temp);
    TimeFind(fd);
    ::lseek(fd, 0, SEEK_SET);
    int lines = 0;
    char buffer[65536];
    for (ssize_t r; (r = ::read(fd, buffer, sizeof buffer)) > 0;)
        lines += static_cast<int>(std::count(buffer, buffer + r, '\n'));
    ::close(fd);
    ::unlink(temp);
    return lines;
}

double TimeScan(TDisk& disk)
{
    auto start = std::chrono::steady_clock::now();
    disk.Scan(Root, true);
    return Seconds(start);
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

std::string Ms(const std::vector<double>& v)
{
    std::string s;
    for (double t : v) {
        char b[32];
        std::snprintf(b, sizeof b, "%s%.2f", s.empty() ? "" : " ", t * 1000);
        s += b;
    }
    return s;
}

} // namespace

int main()
{
    MakeTree();
    TParametry store(Base + "/Config.ini");
    Parametry = &store;
    TDisk disk;
    disk.SetOption("Ext", "jpg");
    disk.SetOption("FileMinSize", "300000");

    const std::size_t heapBefore = mallinfo2().uordblks;
    TimeScan(disk); // also warms the cache
    const std::size_t catalogueBytes = mallinfo2().uordblks - heapBefore;
    int devNull = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    TimeFind(devNull);
    const int found = FindCount();

    std::vector<double> scan, find;
    for (int i = 0; i < Runs; ++i) {
        scan.push_back(TimeScan(disk));
        find.push_back(TimeFind(devNull));
    }
    std::printf("tree: %s (10000 photos, 10000 other files, 100 folders)\n", Root.c_str());
    std::printf("entries: scan %d, find %d\n", disk.LastIndex() + 1, found);
    std::printf("catalogue memory: %zu bytes (%.2f MB) for %d entries\n", catalogueBytes,
                static_cast<double>(catalogueBytes) / (1024.0 * 1024.0), disk.LastIndex() + 1);
    std::printf("scan ms: %s\n", Ms(scan).c_str());
    std::printf("find ms: %s\n", Ms(find).c_str());
    std::printf("median: scan %.2f ms, find %.2f ms\n", Median(scan) * 1000, Median(find) * 1000);
    std::printf("scan: %.2f x find\n", Median(scan) / Median(find));
    return disk.LastIndex() + 1 == found ? 0 : 1;
}

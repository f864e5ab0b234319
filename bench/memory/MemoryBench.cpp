// The memory of the real kiosk and its decoder processes (under Xvfb, on the camera card)
// over five customer visits, each a page of 20 camera photos and one of them opened in the
// editor, then the card out and the start page again: the proportional set size (PSS, so
// that libraries shared between them count once) of the kiosk and every process it started,
// the web engine's aside, after visit 5 over after visit 1. On all cores and pinned to 2.
// Ends with
//   memory: 15 cores: M x after 5 visits (first F MiB, fifth L MiB)
#include "Cards.h"
#include "KioskRig.h"

#include <QStandardPaths>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

std::string ReadAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

double PssMiB(const fs::path& proc)
{
    std::istringstream rollup(ReadAll(proc / "smaps_rollup"));
    for (std::string line; std::getline(rollup, line);)
        if (line.rfind("Pss:", 0) == 0)
            return std::stod(line.substr(4)) / 1024.0;
    return 0;
}

// The kiosk and its descendants but the web engine's processes.
double TreeMiB(pid_t kiosk)
{
    std::map<pid_t, pid_t> parent;
    std::map<pid_t, std::string> name;
    for (const auto& entry : fs::directory_iterator("/proc")) {
        const std::string id = entry.path().filename();
        if (id.find_first_not_of("0123456789") != std::string::npos)
            continue;
        const std::string stat = ReadAll(entry.path() / "stat");
        const auto open = stat.find('('), close = stat.rfind(')');
        if (open == std::string::npos || close == std::string::npos)
            continue;
        std::istringstream fields(stat.substr(close + 2));
        std::string state;
        long long ppid = 0;
        fields >> state >> ppid;
        parent[std::stoi(id)] = pid_t(ppid);
        name[std::stoi(id)] = stat.substr(open + 1, close - open - 1);
    }
    double total = 0;
    for (const auto& [pid, n] : name) {
        if (n.rfind("QtWebEngine", 0) == 0)
            continue;
        for (pid_t p = pid; p > 1; p = parent.count(p) ? parent[p] : 0)
            if (p == kiosk) {
                total += PssMiB("/proc/" + std::to_string(pid));
                break;
            }
    }
    return total;
}

// The median of three readings half a second apart: the start page's web view comes and goes.
double SettledMiB(pid_t kiosk)
{
    std::vector<double> readings;
    for (int k = 0; k < 3; ++k) {
        std::this_thread::sleep_for(500ms);
        readings.push_back(TreeMiB(kiosk));
    }
    std::sort(readings.begin(), readings.end());
    return readings[1];
}

// The editor on the first photo, cancelled, the card out, the start page.
bool EndVisit(KioskRig& rig)
{
    if (rig.Press(10 + 90, 70, "editor") < 0)
        return false;
    rig.Click(856 + 40, 656 + 40);
    if (!rig.CardOut())
        return false;
    std::this_thread::sleep_for(4s); // the next poll brings the start page
    return true;
}

std::string Figure(const std::string& card, bool pinned)
{
    const std::string label = pinned ? "2 cores" : std::to_string(QThread::idealThreadCount()) + " cores";
    KioskRig rig({card, {}, pinned});
    if (!rig.Start() || !EndVisit(rig))
        return "memory: " + label + ": not measured, " + (rig.Why().empty() ? "the first visit failed" : rig.Why());
    const double first = SettledMiB(rig.Pid());
    std::printf("    after visit 1: %.0f MiB\n", first);
    double last = first;
    for (int visit = 2; visit <= 5; ++visit) {
        if (!rig.CardIn() || !rig.WaitFor("client", 20s) || !rig.ClientNumber(std::to_string(3000 + visit)) ||
            !EndVisit(rig))
            return "memory: " + label + ": not measured, visit " + std::to_string(visit) + " failed";
        last = SettledMiB(rig.Pid());
        std::printf("    after visit %d: %.0f MiB (%.2f x)\n", visit, last, last / first);
    }
    char line[160];
    std::snprintf(line, sizeof line, "memory: %s: %.2f x after 5 visits (first %.0f MiB, fifth %.0f MiB)", label.c_str(),
                  last / first, first, last);
    return line;
}

} // namespace

int main()
{
    if (QStandardPaths::findExecutable("xdotool").isEmpty()) {
        std::printf("memory: not measured, xdotool not found (scripts/setup.sh installs it)\n");
        return 1;
    }
    const std::string card = bench::CameraCard();
    if (card.empty()) {
        std::printf("memory: not measured, no card image (needs root, exFAT and loop devices)\n");
        return 1;
    }
    std::printf("bench_memory: the real kiosk under Xvfb, PSS of the kiosk and its processes (the web engine's "
                "aside) over 5 visits of a page of 20 camera photos and the editor\n");
    std::vector<std::string> lines;
    for (bool pinned : {false, true}) {
        lines.push_back(Figure(card, pinned));
        std::printf("  %s\n", lines.back().c_str());
    }
    for (const std::string& line : lines)
        std::printf("%s\n", line.c_str());
    return 0;
}

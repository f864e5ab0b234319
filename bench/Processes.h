#pragma once
// Whole processes for the benchmarks: each side is timed from its first exec to its last
// exit, peers one process per file with as many at once as there are cores, and paired
// rounds summarised by the median ratio and its spread.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace bench {

using Command = std::vector<std::string>;

// Runs the commands, at most parallel at once, output to /dev/null; the wall time in
// milliseconds, or -1 when one fails.
inline double Run(const std::vector<Command>& commands, int parallel)
{
    const auto start = std::chrono::steady_clock::now();
    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init(&quiet);
    posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&quiet, 2, "/dev/null", O_WRONLY, 0);
    bool ok = true;
    int running = 0;
    const auto reap = [&] {
        int status = 0;
        if (::wait(&status) > 0) {
            --running;
            ok = ok && WIFEXITED(status) && WEXITSTATUS(status) == 0;
        }
    };
    for (const Command& command : commands) {
        while (running >= parallel)
            reap();
        std::vector<char*> argv;
        for (const std::string& a : command)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        pid_t pid = 0;
        if (posix_spawnp(&pid, argv[0], &quiet, nullptr, argv.data(), environ) != 0)
            ok = false;
        else
            ++running;
    }
    while (running > 0)
        reap();
    posix_spawn_file_actions_destroy(&quiet);
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    return ok ? ms : -1;
}

// One process per file: prefix, then the file, then suffix.
inline std::vector<Command> PerFile(const Command& prefix, const std::vector<std::string>& files,
                                    const Command& suffix = {})
{
    std::vector<Command> commands;
    for (const std::string& file : files) {
        Command c = prefix;
        c.push_back(file);
        c.insert(c.end(), suffix.begin(), suffix.end());
        commands.push_back(c);
    }
    return commands;
}

struct Summary {
    double Median = 0, Low = 0, High = 0;
};

inline Summary Summarise(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    if (values.empty())
        return {};
    return {values[values.size() / 2], values.front(), values.back()};
}

inline std::string Fixed(double v, int digits = 2)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", digits, v);
    return text;
}

} // namespace bench

#pragma once
// A child process started without a shell, with extra environment and a working folder,
// ended by its id when the test is done with it.
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <optional>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

class Process {
public:
    Process() = default;
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;
    ~Process() { Stop(); }

    // Starts argv[0] (a path) in folder with the given NAME=value additions; output goes to log.
    // displayFd, when not -1, is handed to the child as descriptor 3.
    bool Start(const std::vector<std::string>& argv, const std::string& folder,
               const std::vector<std::string>& env, const std::string& log, int displayFd = -1)
    {
        pid_ = ::fork();
        if (pid_ < 0)
            return false;
        if (pid_ == 0) {
            if (!folder.empty() && ::chdir(folder.c_str()) != 0)
                ::_exit(127);
            int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
            if (out >= 0) {
                ::dup2(out, 1);
                ::dup2(out, 2);
            }
            if (displayFd >= 0)
                ::dup2(displayFd, 3);
            for (const std::string& e : env)
                ::putenv(const_cast<char*>(e.c_str()));
            std::vector<char*> args;
            for (const std::string& a : argv)
                args.push_back(const_cast<char*>(a.c_str()));
            args.push_back(nullptr);
            ::execv(args[0], args.data());
            ::_exit(127);
        }
        return true;
    }

    // The exit code once the process has ended within the time given; nothing while it runs.
    std::optional<int> WaitExit(std::chrono::milliseconds limit)
    {
        auto end = std::chrono::steady_clock::now() + limit;
        while (pid_ > 0) {
            int status = 0;
            pid_t done = ::waitpid(pid_, &status, WNOHANG);
            if (done == pid_) {
                pid_ = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            if (std::chrono::steady_clock::now() >= end)
                return std::nullopt;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return std::nullopt;
    }

    // The id of the started process; -1 before the start and once it has been collected.
    pid_t Pid() const { return pid_; }

    // True while the process runs; an ended one is left for WaitExit to collect.
    bool Running()
    {
        if (pid_ <= 0)
            return false;
        siginfo_t info {};
        if (::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) != 0)
            return false;
        return info.si_pid == 0;
    }

    // A process that leads a session of its own (started through setsid) is ended with
    // every process of its group: what it started as another user goes with it.
    void Stop()
    {
        if (pid_ <= 0)
            return;
        const pid_t target = ::getpgid(pid_) == pid_ ? -pid_ : pid_;
        ::kill(target, SIGTERM);
        if (!WaitExit(std::chrono::seconds(5))) {
            ::kill(target, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        if (target < 0)
            ::kill(target, SIGKILL);
        pid_ = -1;
    }

private:
    pid_t pid_ = -1;
};

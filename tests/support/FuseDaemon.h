#pragma once
// The exfat-fuse daemon serving a mounted card image, stopped (SIGSTOP) and resumed by a test
// as a card reader or a network file system that hangs; resumed again when it goes.
#include "platform/files/BoundedFiles.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <dirent.h>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>

class FuseDaemon {
public:
    ~FuseDaemon() { Resume(); }

    // Finds the daemon whose command line names Device; false when none serves it.
    bool Find(const std::string& device)
    {
        DIR* proc = ::opendir("/proc");
        while (const dirent* entry = proc ? ::readdir(proc) : nullptr) {
            const pid_t pid = std::atoi(entry->d_name);
            std::ifstream in("/proc/" + std::string(entry->d_name) + "/cmdline", std::ios::binary);
            const std::string line((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            if (pid > 0 && line.find("exfat") != std::string::npos && line.find(device + '\0') != std::string::npos)
                pid_ = pid;
        }
        if (proc)
            ::closedir(proc);
        return pid_ > 0;
    }
    void Stop()
    {
        std::lock_guard lock(mutex_);
        ::kill(pid_, SIGSTOP);
        stopped_ = true;
    }
    // As Stop, and the daemon goes on by itself after limit unless resumed before: a test
    // whose kiosk waits for the daemon then fails (WentOnByItself) instead of hanging.
    void StopAtMost(std::chrono::seconds limit)
    {
        Stop();
        guard_ = std::thread([this, limit] {
            std::unique_lock lock(mutex_);
            if (!resumed_.wait_for(lock, limit, [this] { return !stopped_; })) {
                ::kill(pid_, SIGCONT);
                wentOn_ = true;
            }
        });
    }
    bool WentOnByItself() const { return wentOn_; }
    void Resume()
    {
        {
            std::lock_guard lock(mutex_);
            if (stopped_)
                ::kill(pid_, SIGCONT);
            stopped_ = false;
        }
        resumed_.notify_all();
        if (guard_.joinable())
            guard_.join();
    }

    // Once the daemon goes on again, the abandoned operation comes back and the outage ends.
    static bool OutageEnds()
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (CurrentOutage() != 0 && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        return CurrentOutage() == 0;
    }

private:
    pid_t pid_ = 0;
    bool stopped_ = false;
    std::mutex mutex_;
    std::condition_variable resumed_;
    std::thread guard_;
    std::atomic<bool> wentOn_{false};
};

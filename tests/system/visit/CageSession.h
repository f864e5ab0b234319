#pragma once
// The terminal's session on a test screen: a program run full screen in cage, as an
// unprivileged user with a clean environment and a runtime folder of its own, cage drawing on
// its x11 backend (pixman, no GPU) into a window of an Xvfb screen. There frames are paced as
// on a real screen, xdotool's clicks on the Xvfb screen reach the program through cage, and a
// screenshot of the Xvfb screen is what the customer would see.
#include "ChildProcess.h"
#include "VirtualScreen.h"
#include "support/Command.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

class CageSession {
public:
    // The user the visit tests run the kiosk as; made on first use.
    static constexpr const char* TestUser = "kiosk-session";

    CageSession() = default;
    CageSession(const CageSession&) = delete;
    CageSession& operator=(const CageSession&) = delete;
    ~CageSession()
    {
        Session.Stop();
        if (!RuntimeDir.empty()) {
            std::error_code ec;
            std::filesystem::remove_all(RuntimeDir, ec);
        }
    }

    // Why this machine cannot run the session, or "" when it can.
    static std::string Missing()
    {
        if (::geteuid() != 0)
            return "runs the kiosk as another user: root only (as CI does)";
        for (const char* tool : {"cage", "runuser", "setsid", "xwininfo", "xdotool", "import"})
            if (Sh(std::string("command -v ") + tool) != 0)
                return std::string(tool) + " missing (scripts/setup.sh installs it)";
        return {};
    }

    // A system user without a home or a login shell, made when the system lacks it. Several
    // test processes may ask at once: one of them makes it.
    static bool EnsureUser(const std::string& user)
    {
        for (int attempt = 0; attempt < 50; ++attempt) {
            if (Sh("id -u " + user) == 0)
                return true;
            Sh("useradd --system --no-create-home --home-dir /nonexistent --shell /usr/sbin/nologin " + user);
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return false;
    }

    // Starts cage with its arguments (program and all) in folder as user, on the screen.
    // Environment: PATH, the runtime folder, the display and the backend, then env (which
    // may set HOME, the locale and the Qt platform as a unit does) and nothing else.
    bool Start(const VirtualScreen& screen, const std::string& user, const std::string& folder,
               const std::vector<std::string>& cage, const std::map<std::string, std::string>& env,
               const std::string& log)
    {
        char pattern[] = "/run/kiosk-session-XXXXXX";
        if (!::mkdtemp(pattern))
            return false;
        RuntimeDir = pattern;
        if (Sh("chown " + user + ": " + RuntimeDir + " && chmod 700 " + RuntimeDir) != 0)
            return false;
        std::map<std::string, std::string> all = {{"PATH", "/usr/local/bin:/usr/bin:/bin"},
                                                  {"XDG_RUNTIME_DIR", RuntimeDir},
                                                  {"DISPLAY", screen.Display()},
                                                  {"WLR_BACKENDS", "x11"},
                                                  {"WLR_RENDERER", "pixman"}};
        for (const auto& [name, value] : env)
            all[name] = value;
        // A session of its own, so that stopping it ends every process the kiosk started.
        std::vector<std::string> argv = {"/usr/bin/setsid", "/usr/sbin/runuser", "-u", user, "--", "/usr/bin/env", "-i"};
        for (const auto& [name, value] : all)
            argv.push_back(name + "=" + value);
        argv.insert(argv.end(), cage.begin(), cage.end());
        return Session.Start(argv, folder, {}, log);
    }

    // Cage's window opens at 1024 x 768: stretched over the whole screen, cage's output takes
    // the screen's size as a monitor's mode, and the kiosk fits itself to it.
    bool FillScreen(const VirtualScreen& screen, int width, int height)
    {
        const std::string on = "DISPLAY=" + screen.Display() + " ";
        for (int i = 0; i < 200 && Session.Running(); ++i) {
            std::string window;
            RunCommand(on + "xwininfo -root -children | awk '/^ +0x/ {print $1; exit}'", window);
            window = window.substr(0, window.find('\n'));
            if (!window.empty())
                return Sh(on + "xdotool windowsize " + window + " " + std::to_string(width) + " " +
                          std::to_string(height)) == 0;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }

    // The session's leader: it ends when cage does, which ends with its program.
    ::Process& Process() { return Session; }
    const std::string& Runtime() const { return RuntimeDir; }

private:
    static int Sh(const std::string& command)
    {
        std::string output;
        return RunCommand(command, output);
    }

    ::Process Session;
    std::string RuntimeDir;
};

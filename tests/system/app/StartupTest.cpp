// The kiosk executable run as the operator runs it: copied into a kiosk folder beside its
// Config.ini, started with that folder as working directory on a virtual display.
#include "platform/files/Files.h"
#include "support/KioskFolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>

extern char** environ;

namespace {

using namespace std::chrono_literals;

std::string Display()
{
    std::string text = TempDir::Read(XVFB_STATE "/display");
    while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
        text.pop_back();
    return text.empty() ? std::string() : ":" + text;
}

// A child process with its standard error in a file; killed if the test leaves it running.
class Process {
public:
    Process(const std::vector<std::string>& argv, const std::string& dir, const std::string& display,
            const std::string& errFile = "/dev/null")
    {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e)
            if (!std::string(*e).starts_with("DISPLAY=") && !std::string(*e).starts_with("QT_QPA_PLATFORM="))
                env.emplace_back(*e);
        env.push_back("DISPLAY=" + display);
        std::vector<char*> args, envp;
        for (const auto& a : argv)
            args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        for (auto& e : env)
            envp.push_back(e.data());
        envp.push_back(nullptr);
        if (posix_spawn(&Pid, args[0], &actions, nullptr, args.data(), envp.data()) != 0)
            Pid = -1;
        posix_spawn_file_actions_destroy(&actions);
    }
    ~Process()
    {
        if (Pid > 0 && !Done) {
            ::kill(Pid, SIGKILL);
            ::waitpid(Pid, nullptr, 0);
        }
    }
    // The exit status within the time, or -1 while it still runs.
    int Wait(std::chrono::milliseconds limit)
    {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < end) {
            int status = 0;
            if (::waitpid(Pid, &status, WNOHANG) == Pid) {
                Done = true;
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            std::this_thread::sleep_for(50ms);
        }
        return -1;
    }
    pid_t Pid = -1;

private:
    bool Done = false;
};

int RunTool(const std::vector<std::string>& argv, const std::string& display, std::chrono::milliseconds limit)
{
    Process tool(argv, "/", display);
    return tool.Wait(limit);
}

class KioskProgram : public ::testing::Test {
protected:
    void SetUp() override
    {
        Screen = Display();
        if (Screen.empty())
            GTEST_SKIP() << "no virtual display";
    }

    // Copies the executable into the kiosk folder: Config.ini is looked for beside it.
    std::string Install()
    {
        Folder.Write();
        const std::string exe = Folder / "kiosk";
        std::filesystem::copy_file(KIOSK_EXE, exe, std::filesystem::copy_options::overwrite_existing);
        return exe;
    }

    // Waits for the program's message box and confirms it with the Return key, as the operator does.
    void ConfirmMessageBox(pid_t program)
    {
        const std::string id = Folder / "box.id";
        const std::string command = "xdotool search --onlyvisible --pid " + std::to_string(program) + " --name '^kiosk$' > " + id;
        for (int i = 0; i < 300; ++i) {
            Process search({"/usr/bin/sh", "-c", command}, "/", Screen);
            search.Wait(5s);
            if (!TempDir::Read(id).empty())
                break;
            std::this_thread::sleep_for(100ms);
        }
        std::string window = TempDir::Read(id);
        window = window.substr(0, window.find('\n'));
        ASSERT_FALSE(window.empty()) << "no message box came up";
        EXPECT_EQ(RunTool({"/usr/bin/xdotool", "windowfocus", "--sync", window, "key", "Return"}, Screen, 10s), 0);
    }

    KioskFolder Folder;
    std::string Screen;
};

struct StartupError {
    std::string Name;
    std::function<void(KioskFolder&)> Break;
    std::string Message;
    bool WithoutConfig = false;
};

class StartupErrors : public KioskProgram, public ::testing::WithParamInterface<StartupError> {};

TEST_P(StartupErrors, AreShownThenTheProgramExitsWithZero)
{
    GetParam().Break(Folder);
    const std::string exe = Install();
    if (GetParam().WithoutConfig)
        std::filesystem::remove(Folder / "Config.ini");
    Process kiosk({exe}, Folder.Path(), Screen, Folder / "stderr.txt");
    ASSERT_GT(kiosk.Pid, 0);
    ConfirmMessageBox(kiosk.Pid);
    EXPECT_EQ(kiosk.Wait(30s), 0);
    const std::string err = TempDir::Read(Folder / "stderr.txt");
    EXPECT_NE(err.find(GetParam().Message), std::string::npos) << err;
}

INSTANTIATE_TEST_SUITE_P(
    Kiosk, StartupErrors,
    ::testing::Values(StartupError{"EmptyPictureExtension", [](KioskFolder& f) { f.Remove("Image", "Right"); },
                                   "Unknown picture file extension (.)"},
                      StartupError{"MissingPicture", [](KioskFolder& f) { f.DropPicture("TabOrder.bmp"); },
                                   "/Images/TabOrder.bmp\""},
                      StartupError{"EmptyConfiguration", [](KioskFolder& f) { f.Settings.clear(); },
                                   "'' is not a valid integer value"},
                      StartupError{"NoConfiguration", [](KioskFolder&) {}, "Config.ini\". ", true},
                      StartupError{"TimerNotANumber", [](KioskFolder& f) { f.Set("Start", "Timer", {"soon"}); },
                                   "'soon' is not a valid integer value"}),
    [](const auto& row) { return row.param.Name; });

// Config.ini beside the executable, pictures and pages from the working folder; a medium
// holding the exit key ends the program at the start screen's next tick.
TEST_F(KioskProgram, RunsFromItsFolderAndEndsOnTheExitKey)
{
    Folder.Set("Start", "Timer", {"500"});
    Folder.Set("Start", "URL", {"\\start.html"});
    Folder.Dir.Write("start.html", "<html><body style='background:#3060c0'></body></html>");
    Folder.Dir.Write("card/DCIM/a.jpg", "photo");
    Folder.Dir.Write("card/exit.key", "");
    // A laid-out folder has its order root; without one the kiosk warns of it at start.
    std::filesystem::create_directories(Folder / "Orders");
    const std::string exe = Install();
    Process kiosk({exe}, Folder.Path(), Screen, Folder / "stderr.txt");
    ASSERT_GT(kiosk.Pid, 0);
    EXPECT_EQ(kiosk.Wait(60s), 0) << TempDir::Read(Folder / "stderr.txt");
    EXPECT_EQ(TempDir::Read(Folder / "stderr.txt").find("kiosk: "), std::string::npos)
        << TempDir::Read(Folder / "stderr.txt");
}

// A screen setting the kiosk cannot read is shown to the operator; once confirmed the kiosk
// runs on with the automatic fit and still ends on the exit key.
TEST_F(KioskProgram, UnreadableScreenSettingIsShownAndTheKioskRunsOn)
{
    Folder.Set("Screen", "Scale", {"big"});
    Folder.Set("Start", "Timer", {"500"});
    Folder.Dir.Write("card/DCIM/a.jpg", "photo");
    Folder.Dir.Write("card/exit.key", "");
    const std::string exe = Install();
    Process kiosk({exe}, Folder.Path(), Screen, Folder / "stderr.txt");
    ASSERT_GT(kiosk.Pid, 0);
    ConfirmMessageBox(kiosk.Pid);
    EXPECT_EQ(kiosk.Wait(60s), 0);
    const std::string err = TempDir::Read(Folder / "stderr.txt");
    EXPECT_NE(err.find("[Screen][Scale]: 'big'"), std::string::npos) << err;
}

// What a kiosk of this host left half-written when it was killed goes at the next start; a
// kiosk of another host on the same shared order root keeps its files, and so do the orders.
TEST_F(KioskProgram, StartRemovesOnlyThisHostsLeftoverTemporaries)
{
    Folder.Set("Start", "Timer", {"500"});
    Folder.Dir.Write("card/exit.key", "");
    // The owner tag of a kiosk process of this host that has ended.
    const pid_t ended = ::fork();
    if (ended == 0) {
        ::pause();
        ::_exit(0);
    }
    const std::string tag = OwnerTag(ended);
    ::kill(ended, SIGKILL);
    ::waitpid(ended, nullptr, 0);
    ASSERT_FALSE(tag.empty());
    const std::string process = tag.substr(tag.rfind('~'));
    const auto temporary = [&](const std::string& target, const std::string& owner) {
        return target + "~" + owner + "~1.tmp";
    };
    const std::string own = Folder.Dir.Write(temporary("Orders/7/2_1_10x15.jpg", tag), "half");
    const std::string ownOrder = Folder.Dir.Write(temporary("Orders/7/Order.txt", tag), "half");
    const std::string other = Folder.Dir.Write(temporary("Orders/7/3_1_10x15.jpg", "other-kiosk" + process), "half");
    const std::string order = Folder.Dir.Write("Orders/7/Order.txt", "8\r\n");
    const std::string photo = Folder.Dir.Write("Orders/7/1_1_10x15.jpg", "photo");
    Process kiosk({Install()}, Folder.Path(), Screen, Folder / "stderr.txt");
    ASSERT_GT(kiosk.Pid, 0);
    EXPECT_EQ(kiosk.Wait(60s), 0) << TempDir::Read(Folder / "stderr.txt");
    EXPECT_FALSE(std::filesystem::exists(own));
    EXPECT_FALSE(std::filesystem::exists(ownOrder));
    EXPECT_TRUE(std::filesystem::exists(other));
    EXPECT_EQ(TempDir::Read(order), "8\r\n");
    EXPECT_EQ(TempDir::Read(photo), "photo");
}

} // namespace

// The package on a shop's new terminal: built from this tree and installed with apt into a
// fresh Debian 12 root, the way docs/terminal.md says; the folder checked and edited the
// documented way; nothing the installation brings listening on the network; then purged,
// which keeps what the shop changed. The tests run in order on one root, released at the end.
#include "support/Command.h"

#include "platform/text/Text.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <regex>
#include <sys/file.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

const std::string Scripts = SOURCE_DIR "/tests/system/package/";
const std::string Kiosk = "/var/lib/photo-kiosk";

std::string Quote(const std::string& text) { return "'" + std::regex_replace(text, std::regex("'"), "'\\''") + "'"; }

std::string Slurp(const std::string& file)
{
    std::string text;
    RunCommand("cat " + Quote(file), text);
    return text;
}

class FreshRoot : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        if (::geteuid() != 0) {
            Skipped = "bootstraps a Debian root and installs into it: runs as root only (as CI does)";
            return;
        }
        const char* path = std::getenv("PATH");
        ::setenv("PATH", (std::string(path ? path : "/usr/bin:/bin") + ":/usr/sbin:/sbin").c_str(), 1);
        // One fresh root at a time on this machine: they share the cached bootstrap and downloads.
        fs::create_directories("/var/cache/photo-kiosk-tests");
        LockFd = ::open("/var/cache/photo-kiosk-tests/lock", O_CREAT | O_RDWR, 0644);
        if (LockFd >= 0)
            ::flock(LockFd, LOCK_EX);
        std::string built;
        if (RunCommand("JOBS=2 bash " + Quote(SOURCE_DIR "/scripts/package.sh"), built) != 0) {
            Failure = "scripts/package.sh failed:\n" + built;
            return;
        }
        static const std::regex named("(/[^\\s]*/(photo-kiosk_[^/\\s]+_amd64\\.deb))\\s*$");
        std::smatch m;
        if (!std::regex_search(built, m, named)) {
            Failure = "scripts/package.sh named no package:\n" + built;
            return;
        }
        Root = "/var/tmp/photo-kiosk-fresh-root-" + std::to_string(::getpid());
        std::string made;
        if (RunCommand("bash " + Quote(Scripts + "fresh-root.sh") + " make " + Quote(Root), made) != 0) {
            Failure = "no fresh root:\n" + made;
            return;
        }
        Deb = "/root/" + m[2].str();
        fs::copy_file(m[1].str(), Root + Deb);
        Before = InRoot("dpkg-query -W -f='${Package}\\n' | sort");
        // The documented command, as root on a terminal without sudo.
        Installed = Shell("cd /root && su -c " + Quote("apt install -y ./" + m[2].str()), &InstallOutput);
    }

    static void TearDownTestSuite()
    {
        if (!Root.empty()) {
            std::string out;
            if (RunCommand("bash " + Quote(Scripts + "fresh-root.sh") + " release " + Quote(Root), out) != 0)
                std::cerr << out;
        }
        if (LockFd >= 0)
            ::close(LockFd);
    }

    void SetUp() override
    {
        if (!Skipped.empty())
            GTEST_SKIP() << Skipped;
        ASSERT_EQ(Failure, "");
    }

    // A command line run in the root by its root user, with a plain environment.
    static int Shell(const std::string& command, std::string* output = nullptr)
    {
        std::string out;
        const int status = RunCommand("chroot " + Quote(Root) +
                                          " /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root "
                                          "DEBIAN_FRONTEND=noninteractive TERM=dumb /bin/sh -c " +
                                          Quote(command),
                                      out);
        if (output)
            *output = out;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    static std::string InRoot(const std::string& command)
    {
        std::string out;
        Shell(command, &out);
        return out;
    }

    // An editor for kiosk --edit: a script in the root that edits its file as the shop would.
    static std::string Editor(const std::string& name, const std::string& script)
    {
        const std::string file = "/root/" + name;
        std::ofstream(Root + file) << "#!/bin/sh\n" << script << "\n";
        fs::permissions(Root + file, fs::perms::owner_all);
        return file;
    }

    // What listens on the network once every service a boot starts has started (listeners.sh);
    // started gets the commands it started.
    static std::string Listening(std::string& started)
    {
        std::string out;
        EXPECT_EQ(RunCommand("{ bash " + Quote(Scripts + "listeners.sh") + " " + Quote(Root) + " 2>" +
                                 Quote(Root + "/tmp/started.txt") + "; }",
                             out),
                  0)
            << out;
        started = Slurp(Root + "/tmp/started.txt");
        return out;
    }

    static inline std::string Skipped, Failure, Root, Deb, Before, InstallOutput;
    static inline int Installed = -1;
    static inline int LockFd = -1;
};

TEST_F(FreshRoot, InstallsWithAptAndItsPages)
{
    ASSERT_EQ(Installed, 0) << InstallOutput;
    EXPECT_EQ(Shell("dpkg-query -W -f='${Status}' photo-kiosk | grep -q 'install ok installed'"), 0);
    for (const char* page : {"terminal.md", "file-server.md", "configuration.md", "phones.md", "benchmarks.md"})
        EXPECT_TRUE(fs::exists(Root + "/usr/share/doc/photo-kiosk/" + page)) << page;
}

TEST_F(FreshRoot, TemplatePassesTheCheckAsTheKioskUser)
{
    std::string output;
    EXPECT_EQ(Shell("cd " + Kiosk + " && runuser -u kiosk -- env LANG=ru_RU.UTF-8 kiosk --check", &output), 0)
        << output;
    EXPECT_NE(output.find(": no problems (locale \"ru_RU.UTF-8\", decimal separator \",\")"), std::string::npos)
        << output;
}

// sudo kiosk --edit, as docs/terminal.md says; here as root (no sudo on a fresh Debian) with
// EDITOR set to a script that edits the way the shop would in nano: UTF-8 text.
TEST_F(FreshRoot, EditsConfigTheDocumentedWayAndChecksAsTheKiosk)
{
    const std::string before = Slurp(Root + Kiosk + "/Config.ini");
    std::string output;
    const std::string refused = Editor("rouble.sh", "sed -i 's/^7,5$/7,5 ₽/' \"$1\"");
    EXPECT_EQ(Shell("EDITOR=" + refused + " kiosk --edit " + Kiosk + " </dev/null", &output), 1) << output;
    EXPECT_NE(output.find("no place for the character at line "), std::string::npos) << output;
    EXPECT_NE(output.find("\"₽\" (U+20BD)"), std::string::npos) << output;
    EXPECT_EQ(Slurp(Root + Kiosk + "/Config.ini"), before) << "the old file is kept";

    const std::string editor = Editor("edit.sh", "sed -i 's/^7,5$/8,5/; s/^Спасибо! Ваш заказ принят.$/Спасибо! «Радуга» ждёт вас/' \"$1\"");
    EXPECT_EQ(Shell("EDITOR=" + editor + " kiosk --edit " + Kiosk + " </dev/null", &output), 0) << output;
    EXPECT_NE(output.find("checking as the user kiosk under LANG=ru_RU.UTF-8"), std::string::npos) << output;
    EXPECT_NE(output.find(Kiosk + ": no problems (locale \"ru_RU.UTF-8\""), std::string::npos) << output;
    const std::string after = Slurp(Root + Kiosk + "/Config.ini");
    EXPECT_NE(after.find("\r\n8,5\r\n"), std::string::npos);
    EXPECT_NE(after.find(Utf8ToCp1251("\r\nСпасибо! «Радуга» ждёт вас\r\n")), std::string::npos)
        << "saved in code page 1251 with CR LF";
    EXPECT_EQ(InRoot("stat -c '%U:%G %a' " + Kiosk + "/Config.ini"), "root:root 644\n");
}

// What the installation brought, with what apt recommends, started as a boot would start it:
// nothing listens beyond this machine's own addresses.
TEST_F(FreshRoot, BringsNoDaemonThatListensOnTheNetwork)
{
    const std::string after = InRoot("dpkg-query -W -f='${Package}\\n' | sort");
    for (const char* daemon : {"\navahi-daemon\n", "\ncups-browsed\n", "\ncups-daemon\n", "\nsane-utils\n"})
        EXPECT_EQ(("\n" + after).find(daemon), std::string::npos) << daemon << " was installed";
    std::string started;
    EXPECT_EQ(Listening(started), "") << "listening on the network after starting " << started;
}

// CUPS as docs/terminal.md installs it for printing tickets: on this machine only.
TEST_F(FreshRoot, CupsInstalledAsDocumentedListensOnThisMachineOnly)
{
    std::string output;
    ASSERT_EQ(Shell("apt-get install -y -q --no-install-recommends cups-daemon cups-client cups-filters", &output), 0)
        << output;
    EXPECT_EQ(InRoot("dpkg-query -W -f='${Status}\\n' avahi-daemon cups-browsed 2>/dev/null | grep -c 'ok installed'"),
              "0\n");
    EXPECT_EQ(InRoot("grep -E '^(Listen|Port)' /etc/cups/cupsd.conf"), "Listen localhost:631\nListen /run/cups/cups.sock\n");
    std::string started;
    EXPECT_EQ(Listening(started), "") << "listening on the network after starting " << started;
    EXPECT_NE(started.find("/usr/sbin/cupsd"), std::string::npos) << started;
}

// Purging with no orders removes the folder, but not what the shop made of it.
TEST_F(FreshRoot, PurgeKeepsADatedCopyOfWhatTheShopChanged)
{
    const std::string edited = Slurp(Root + Kiosk + "/Config.ini");
    std::ofstream(Root + Kiosk + "/Images/logo.png") << "the shop's own picture";
    std::string output;
    ASSERT_EQ(Shell("apt-get purge -y -q photo-kiosk", &output), 0) << output;
    EXPECT_FALSE(fs::exists(Root + Kiosk));
    std::smatch m;
    ASSERT_TRUE(std::regex_search(output, m, std::regex("kept in (/var/backups/photo-kiosk-[0-9-]+):([^\n]*)")))
        << output;
    const std::string backup = Root + m[1].str();
    EXPECT_EQ(m[2].str(), " Config.ini Images/logo.png") << "only the changed and the added files";
    EXPECT_EQ(Slurp(backup + "/Config.ini"), edited);
    EXPECT_TRUE(fs::exists(backup + "/Images/logo.png"));
    EXPECT_FALSE(fs::exists(backup + "/ticket.txt")) << "unchanged template files need no copy";
    EXPECT_EQ(Shell("getent passwd kiosk >/dev/null"), 0) << "the kiosk user stays, as docs/terminal.md says";
}

} // namespace

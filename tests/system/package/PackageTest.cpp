// The terminal as a shop sets it up: the package built from this tree, checked by lintian,
// installed with apt, and what it laid out; then the installed kiosk run by the kiosk user
// the way its unit runs it (cage, with an Xvfb window for the virtual terminal's screen and
// software rendering), seen through screenshots. The tests run in order on one installation, purged at the end.
#include "support/CardImage.h"
#include "support/CameraJpeg.h"
#include "support/Command.h"
#include "support/TempDir.h"
#include "system/visit/CageSession.h"

#include <QColor>
#include <QPoint>
#include <QImage>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <regex>
#include <poll.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

const std::string Kiosk = "/var/lib/photo-kiosk";
const std::string Unit = "/lib/systemd/system/photo-kiosk.service";
const std::string MountHelper = "/usr/libexec/photo-kiosk/kiosk-mount";
// The helper by hand, with the file system type udev would have probed on the card.
const std::string MountCard = "ID_FS_TYPE=exfat " + MountHelper;

// One shell word, whatever the text holds.
std::string Quote(const std::string& text) { return "'" + std::regex_replace(text, std::regex("'"), "'\\''") + "'"; }

int Shell(const std::string& command, std::string* output = nullptr)
{
    std::string out;
    const int status = RunCommand(command, out);
    if (output)
        *output = out;
    return status;
}

std::string Trimmed(std::string text)
{
    while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
        text.pop_back();
    return text;
}

// The settings of the installed unit that shape the kiosk's process: its environment (the
// environment file last, as systemd reads it), working directory and command line.
struct UnitSettings {
    std::map<std::string, std::string> Environment;
    std::string WorkingDirectory;
    std::string ExecStart;
    std::string User;
    std::string Restart;
    std::string TTYPath;
};

void AddAssignments(std::istream& in, const std::string& prefix, std::map<std::string, std::string>& into)
{
    for (std::string line; std::getline(in, line);) {
        if (line.rfind(prefix, 0) != 0)
            continue;
        const std::string assignment = line.substr(prefix.size());
        const std::size_t eq = assignment.find('=');
        if (eq != std::string::npos)
            into[assignment.substr(0, eq)] = assignment.substr(eq + 1);
    }
}

UnitSettings ReadUnit()
{
    UnitSettings unit;
    std::ifstream in(Unit);
    std::map<std::string, std::string> keys;
    std::string envFile;
    for (std::string line; std::getline(in, line);) {
        const std::size_t eq = line.find('=');
        if (line.empty() || line[0] == '#' || eq == std::string::npos)
            continue;
        const std::string key = line.substr(0, eq), value = line.substr(eq + 1);
        if (key == "Environment") {
            std::istringstream one(value);
            AddAssignments(one, "", unit.Environment);
        } else if (key == "EnvironmentFile") {
            envFile = value[0] == '-' ? value.substr(1) : value;
        } else {
            keys[key] = value;
        }
    }
    if (!envFile.empty()) {
        std::ifstream env(envFile);
        AddAssignments(env, "", unit.Environment);
    }
    unit.WorkingDirectory = keys["WorkingDirectory"];
    unit.ExecStart = keys["ExecStart"];
    unit.User = keys["User"];
    unit.Restart = keys["Restart"];
    unit.TTYPath = keys["TTYPath"];
    return unit;
}

// "env -i NAME=value ..." with the unit's environment and any extra settings.
std::string CleanEnvironment(const UnitSettings& unit, const std::map<std::string, std::string>& extra = {})
{
    std::map<std::string, std::string> all = unit.Environment;
    all["PATH"] = "/usr/local/bin:/usr/bin:/bin";
    for (const auto& [name, value] : extra)
        all[name] = value;
    std::string command = "env -i";
    for (const auto& [name, value] : all) {
        command += ' ';
        command += Quote(name + "=" + value);
    }
    return command;
}

// As the kiosk user, in the unit's environment and working directory.
std::string AsKiosk(const UnitSettings& unit, const std::string& command,
                    const std::map<std::string, std::string>& extra = {})
{
    return "cd " + Quote(unit.WorkingDirectory) + " && runuser -u kiosk -- " + CleanEnvironment(unit, extra) + " " +
           command;
}

bool Installed() { return Shell("dpkg-query -W -f='${Status}' photo-kiosk | grep -q 'install ok installed'") == 0; }

int Apt(const std::string& arguments, std::string* output = nullptr)
{
    return Shell("DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=900 -y -q " + arguments, output);
}

// The whole suite's installation: built, checked and installed once, purged at the end.
class InstalledPackage : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        if (::geteuid() != 0) {
            Skipped = "installs a Debian package: runs as root only (as CI does)";
            return;
        }
        const char* path = std::getenv("PATH");
        ::setenv("PATH", (std::string(path ? path : "/usr/bin:/bin") + ":/usr/sbin:/sbin").c_str(), 1);
        // Every worktree of this machine installs the same package: one at a time.
        LockFd = ::open("/run/lock/photo-kiosk-package-test.lock", O_CREAT | O_RDWR, 0644);
        if (LockFd >= 0)
            ::flock(LockFd, LOCK_EX);
        SuiteStart = fs::file_time_type::clock::now();
        std::error_code ec;
        if (fs::exists(Kiosk + "/Orders") && !fs::is_empty(Kiosk + "/Orders", ec)) {
            Skipped = Kiosk + "/Orders holds orders: a working terminal, which the test leaves alone";
            return;
        }
        if (Installed())
            Apt("purge photo-kiosk");
        // The first installation is the one under test: nothing of an earlier one is left.
        fs::remove_all(Kiosk);
        const int built = Shell("JOBS=2 bash " + Quote(SOURCE_DIR "/scripts/package.sh"), &BuildOutput);
        // The script's last line names the package it built.
        static const std::regex named("(/[^\\s]*/photo-kiosk_[^/\\s]+_amd64\\.deb)\\s*$");
        if (std::smatch m; std::regex_search(BuildOutput, m, named))
            DebFile = m[1];
        if (built != 0 || DebFile.empty() || !fs::exists(DebFile)) {
            Failure = "scripts/package.sh failed:\n" + BuildOutput;
            return;
        }
        if (Apt("install " + Quote(Deb()), &InstallOutput) != 0 || !Installed())
            Failure = "apt install failed:\n" + InstallOutput;
    }

    static void TearDownTestSuite()
    {
        if (!Skipped.empty())
            return;
        // The orders the tests made, so that the purge takes the whole folder.
        for (const char* order : {"16", "17", "18"})
            fs::remove_all(Kiosk + "/Orders/" + order);
        if (Installed())
            Apt("purge photo-kiosk");
        // The copies of the test's own edits that the purges kept.
        std::error_code ec;
        for (const fs::directory_entry& entry : fs::directory_iterator("/var/backups", ec))
            if (entry.path().filename().string().rfind("photo-kiosk-", 0) == 0 &&
                fs::last_write_time(entry.path(), ec) >= SuiteStart)
                fs::remove_all(entry.path(), ec);
        if (LockFd >= 0)
            ::close(LockFd);
    }

    void SetUp() override
    {
        if (!Skipped.empty())
            GTEST_SKIP() << Skipped;
        ASSERT_EQ(Failure, "");
    }

    static std::string Deb() { return DebFile; }

    static inline std::string Skipped, Failure, BuildOutput, InstallOutput, DebFile;
    static inline int LockFd = -1;
    static inline fs::file_time_type SuiteStart;
};

TEST_F(InstalledPackage, IsLintianCleanAndPullsItsRuntimeFromDebianOnly)
{
    // package.sh fails on a lintian error; its warnings are in its output.
    EXPECT_EQ(BuildOutput.find("E: photo-kiosk"), std::string::npos) << BuildOutput;
    std::string depends;
    Shell("dpkg-deb -f " + Quote(Deb()) + " Depends", &depends);
    for (const char* runtime : {"cage", "qt6-wayland", "fonts-liberation2", "fonts-dejavu-core", "locales"})
        EXPECT_NE(depends.find(runtime), std::string::npos) << runtime << " missing from " << depends;
    for (const char* tool : {"lintian", "xvfb", "debhelper", "cmake", "-dev"})
        EXPECT_EQ(depends.find(tool), std::string::npos) << tool << " is no runtime dependency: " << depends;
}

// The libraries a program is linked to, in order.
std::string Needed(const std::string& program)
{
    return CommandOutput("readelf -d " + Quote(program) + " | grep NEEDED");
}

// A package built from an older state of the tree would lack what was linked in since.
TEST_F(InstalledPackage, InstalledKioskIsBuiltFromThisTree)
{
    const std::string built = Needed(BUILD_DIR "/app/kiosk");
    ASSERT_NE(built, "");
    EXPECT_EQ(Needed(Kiosk + "/kiosk"), built);
}

TEST_F(InstalledPackage, LaysTheKioskFolderOutWithItsOwners)
{
    struct Entry {
        std::string Path;
        std::string Owner;
        unsigned Mode;
    };
    // The shop's files are root's: the kiosk user writes its orders and nothing else.
    const Entry entries[] = {
        {Kiosk, "root:root", 0755},
        {Kiosk + "/kiosk", "root:root", 0755},
        {Kiosk + "/Config.ini", "root:root", 0644},
        {Kiosk + "/ticket.txt", "root:root", 0644},
        {Kiosk + "/Images/numkey.bmp", "root:root", 0644},
        {Kiosk + "/pages/start1.html", "root:root", 0644},
        {Kiosk + "/Orders", "kiosk:kiosk", 0755},
        {Kiosk + "/card", "root:root", 0755},
    };
    for (const Entry& e : entries) {
        SCOPED_TRACE(e.Path);
        std::string stat;
        ASSERT_EQ(Shell("stat -c '%U:%G %a' " + Quote(e.Path), &stat), 0) << stat;
        char mode[8];
        std::snprintf(mode, sizeof mode, "%o", e.Mode);
        EXPECT_EQ(Trimmed(stat), e.Owner + " " + mode);
    }
    EXPECT_TRUE(fs::is_empty(Kiosk + "/card")) << "the drive root is an empty mount point";
    EXPECT_TRUE(fs::is_empty(Kiosk + "/Orders"));
    // The template is the 1251 file the kiosk reads, prices written for the unit's locale.
    const std::string config = TempDir::Read(Kiosk + "/Config.ini");
    EXPECT_NE(config.find("[Orvanta][Price10x15]\r\n7,5\r\n"), std::string::npos);
    EXPECT_NE(config.find("[Disk][Drv]\r\n/var/lib/photo-kiosk/card/\r\n"), std::string::npos);
    EXPECT_NE(config.find("\xD4\xEE\xF2\xEE"), std::string::npos) << "Cyrillic text in code page 1251";
    EXPECT_EQ(fs::read_symlink("/usr/bin/kiosk"), Kiosk + "/kiosk");
}

TEST_F(InstalledPackage, MakesTheKioskUserInItsGroups)
{
    std::string groups;
    ASSERT_EQ(Shell("id -nG kiosk", &groups), 0) << groups;
    for (const char* group : {"lp", "video", "input"})
        EXPECT_TRUE(std::regex_search(groups, std::regex(std::string("\\b") + group + "\\b"))) << groups;
    std::string entry;
    Shell("getent passwd kiosk", &entry);
    EXPECT_NE(entry.find(":/usr/sbin/nologin"), std::string::npos) << "no login shell: " << entry;
}

TEST_F(InstalledPackage, UnitRunsTheKioskInCageAsTheKioskUserAndVerifies)
{
    std::string output;
    EXPECT_EQ(Shell("systemd-analyze verify " + Unit, &output), 0) << output;
    EXPECT_EQ(output, "");
    const UnitSettings unit = ReadUnit();
    EXPECT_EQ(unit.User, "kiosk");
    EXPECT_EQ(unit.Restart, "always");
    EXPECT_EQ(unit.TTYPath, "/dev/tty7");
    EXPECT_EQ(unit.WorkingDirectory, Kiosk);
    EXPECT_EQ(unit.ExecStart.rfind("/usr/bin/cage ", 0), 0u) << unit.ExecStart;
    EXPECT_NE(unit.ExecStart.find(" -- " + Kiosk + "/kiosk"), std::string::npos) << unit.ExecStart;
    EXPECT_EQ(Trimmed(CommandOutput("grep -c '^WantedBy=graphical.target' " + Unit)), "1");
    // Installed, not enabled: the shop enables it once its folder is set up.
    EXPECT_FALSE(fs::exists("/etc/systemd/system/graphical.target.wants/photo-kiosk.service"));
}

// The upload service is installed off: its own user, sharing only the phone folder's group with
// the kiosk, a unit that verifies, and a Config.ini whose phones are off until the shop says.
TEST_F(InstalledPackage, UploadServiceHasItsOwnUserAndUnitAndStaysOffUntilTheShopTurnsItOn)
{
    const std::string unit = "/lib/systemd/system/photo-kiosk-upload.service";
    std::string output;
    EXPECT_EQ(Shell("systemd-analyze verify " + unit, &output), 0) << output;
    EXPECT_EQ(output, "");
    EXPECT_EQ(Trimmed(CommandOutput("grep -c '^User=kiosk-upload$' " + unit)), "1");
    EXPECT_FALSE(fs::exists("/etc/systemd/system/multi-user.target.wants/photo-kiosk-upload.service"));
    for (const char* user : {"kiosk", "kiosk-upload"}) {
        std::string groups;
        ASSERT_EQ(Shell(std::string("id -nG ") + user, &groups), 0) << groups;
        EXPECT_TRUE(std::regex_search(groups, std::regex("\\bkiosk-phone\\b"))) << user << ": " << groups;
    }
    for (const std::string& folder : {Kiosk + "/phone", Kiosk + "/phone/spool"})
        EXPECT_EQ(Trimmed(CommandOutput("stat -c '%U:%G %a' " + Quote(folder))), "root:kiosk-phone 2770") << folder;
    const std::string config = TempDir::Read(Kiosk + "/Config.ini");
    EXPECT_NE(config.find("[Phone][On]\r\nNo\r\n"), std::string::npos);
    EXPECT_NE(config.find("/var/lib/photo-kiosk/card/\r\n/var/lib/photo-kiosk/phone/drive/\r\n"), std::string::npos);
    const std::string service = "/usr/libexec/photo-kiosk/kiosk-upload";
    EXPECT_NE(Needed(service).find("libmicrohttpd"), std::string::npos) << Needed(service);
    EXPECT_EQ(Needed(service).find("Qt6"), std::string::npos) << "the service links no toolkit";
    EXPECT_EQ(Shell("runuser -u kiosk-upload -- " + service + " " + Kiosk, &output), 0) << output;
    EXPECT_NE(output.find("photos from phones are off"), std::string::npos) << output;
}

TEST_F(InstalledPackage, LocaleOfTheUnitIsInstalledAndTheCheckPassesAsTheKioskUser)
{
    const UnitSettings unit = ReadUnit();
    ASSERT_EQ(unit.Environment.count("LANG"), 1u);
    const std::string lang = unit.Environment.at("LANG");
    std::string output;
    EXPECT_EQ(Shell(AsKiosk(unit, "locale -a"), &output), 0);
    EXPECT_NE(output.find(std::regex_replace(lang, std::regex("UTF-8$"), "utf8")), std::string::npos)
        << lang << " not generated: " << output;
    // No printer, no card, no GPU: a fresh terminal has nothing to report.
    EXPECT_EQ(Shell(AsKiosk(unit, "kiosk --check"), &output), 0) << output;
    EXPECT_NE(output.find("no problems"), std::string::npos) << output;
    EXPECT_NE(output.find("decimal separator \",\""), std::string::npos) << output;
}

TEST_F(InstalledPackage, FontAliasesGiveMetricTwins)
{
    const std::pair<const char*, const char*> aliases[] = {
        {"Arial", "Liberation Sans"}, {"MS Sans Serif", "Liberation Sans"}, {"Tahoma", "DejaVu Sans"}};
    for (const auto& [asked, twin] : aliases)
        EXPECT_EQ(Trimmed(CommandOutput(std::string("fc-match -f '%{family[0]}' '") + asked + "'")), twin) << asked;
}

TEST_F(InstalledPackage, UdevRuleParsesAndRunsTheInstalledHelper)
{
    const std::string rules = "/lib/udev/rules.d/90-photo-kiosk.rules";
    std::string output;
    Shell("udevadm test --action=add /sys/class/block/loop0", &output);
    // udev names every line it rejects with the file and line number.
    const std::regex mention("[^\n]*90-photo-kiosk\\.rules[^\n]*");
    std::vector<std::string> lines;
    for (auto it = std::sregex_iterator(output.begin(), output.end(), mention); it != std::sregex_iterator(); ++it)
        lines.push_back(it->str());
    ASSERT_FALSE(lines.empty()) << "udev did not read " << rules << ":\n" << output;
    for (const std::string& line : lines)
        EXPECT_NE(line.find("Reading rules file"), std::string::npos) << line;
    const std::string text = TempDir::Read(rules);
    // The helper gets the event's action, device, probed type and number, and nothing the
    // medium names.
    for (const char* variable : {"ACTION=$env{ACTION}", "DEVNAME=$devnode", "ID_FS_TYPE=$env{ID_FS_TYPE}",
                                 "SEQNUM=$env{SEQNUM}"})
        EXPECT_NE(text.find(std::string(" -E ") + variable + " "), std::string::npos) << variable;
    EXPECT_NE(text.find(" " + MountHelper + "\""), std::string::npos);
    EXPECT_EQ(text.find("LABEL}"), std::string::npos);
    EXPECT_EQ(::access(MountHelper.c_str(), X_OK), 0);
}

// A card as a customer brings it: an exFAT image with one photo, on a loop device.
class Card {
public:
    bool Make()
    {
        if (!CardImage::Missing().empty() || !Image.Make(Dir / "card.img", 32 << 20))
            return false;
        fs::create_directories(Dir / "fill");
        if (!Image.Mount(Dir / "fill"))
            return false;
        fs::create_directories(Dir / "fill/DCIM");
        QImage photo(1200, 900, QImage::Format_RGB32);
        for (int y = 0; y < photo.height(); ++y)
            for (int x = 0; x < photo.width(); ++x)
                photo.setPixel(x, y, qRgb((x * 7 + y) % 256, (y * 5) % 256, (x ^ y) % 256));
        const QByteArray bytes = CameraJpeg::Encode(photo, 95);
        std::ofstream(Dir / "fill/DCIM/IMG_0001.JPG", std::ios::binary).write(bytes.constData(), bytes.size());
        return Image.Unmount(Dir / "fill");
    }
    const std::string& Device() const { return Image.Device(); }

private:
    TempDir Dir;
    CardImage Image;
};

std::string MountOf(const std::string& target)
{
    return Trimmed(CommandOutput("findmnt -n -o SOURCE,OPTIONS --mountpoint " + Quote(target)));
}

TEST_F(InstalledPackage, MountHelperMountsACardReadOnlyAtTheDriveRootAndUnmountsItWhenItGoes)
{
    if (std::string missing = CardImage::Missing(); !missing.empty())
        GTEST_SKIP() << "no card image here: " << missing;
    Card card;
    ASSERT_TRUE(card.Make());
    const std::string root = Kiosk + "/card";
    std::string output;
    {
        // A disk the system has mounted elsewhere stays where it is.
        TempDir elsewhere;
        CardImage::Shell("mount.exfat-fuse -o ro " + card.Device() + " " + Quote(elsewhere.Path()));
        ASSERT_NE(MountOf(elsewhere.Path()), "");
        EXPECT_EQ(Shell(MountCard + " add " + card.Device(), &output), 0) << output;
        EXPECT_EQ(MountOf(root), "");
        Shell("umount " + Quote(elsewhere.Path()));
    }
    ASSERT_EQ(Shell(MountCard + " add " + card.Device(), &output), 0) << output;
    const std::string mounted = MountOf(root);
    EXPECT_EQ(mounted.rfind(card.Device() + " ", 0), 0u) << mounted;
    for (const char* option : {"ro", "nosuid", "nodev", "noexec"})
        EXPECT_TRUE(std::regex_search(mounted, std::regex(std::string("[ ,]") + option + "(,|$)")))
            << option << " missing: " << mounted;
    // Without the kernel's exfat driver the FUSE daemon reads the card, as its own user.
    if (CommandOutput("grep -w exfat /proc/filesystems").empty()) {
        EXPECT_NE(Trimmed(CommandOutput("pgrep -u kiosk-media -f mount.exfat-fuse")), "");
        EXPECT_EQ(Trimmed(CommandOutput("pgrep -u root -f 'exfat-fuse.*[/]run/photo-kiosk-mount'")), "");
    }
    // The kiosk user reads the customer's photos.
    const UnitSettings unit = ReadUnit();
    EXPECT_EQ(Shell(AsKiosk(unit, "head -c 2 " + Quote(root + "/DCIM/IMG_0001.JPG") + " >/dev/null"), &output), 0)
        << output;
    // Another medium while one is in is left alone; a removal of another device changes nothing.
    EXPECT_EQ(Shell(MountCard + " add /dev/null", &output), 0) << output;
    EXPECT_EQ(Shell(MountHelper + " remove /dev/loop-none", &output), 0) << output;
    EXPECT_EQ(MountOf(root), mounted);

    ASSERT_EQ(Shell(MountHelper + " remove " + card.Device(), &output), 0) << output;
    EXPECT_EQ(MountOf(root), "");
    EXPECT_TRUE(fs::is_empty(root));
}

// The installed kiosk in cage, started as the unit starts it (its user, environment, working
// folder and command line), cage drawing on its x11 backend into a window of an Xvfb screen in
// place of the virtual terminal's screen and GPU. The screenshots are the Xvfb screen's.
class UnitSession {
public:
    explicit UnitSession(const UnitSettings& unit) : Screen(Dir / "xvfb.log")
    {
        if (Screen.Display().empty())
            return;
        // The unit's cache folder, which systemd makes for it: the kiosk user's home.
        std::map<std::string, std::string> env = unit.Environment;
        if (const auto home = env.find("HOME"); home != env.end() && !fs::exists(home->second)) {
            fs::create_directories(home->second);
            Shell("chown kiosk:kiosk " + Quote(home->second));
            MadeHome = home->second;
        }
        std::vector<std::string> command;
        std::istringstream words(unit.ExecStart);
        for (std::string word; words >> word;)
            command.push_back(word);
        Started = Session.Start(Screen, unit.User, unit.WorkingDirectory, command, env, Dir / "session.log") &&
                  Session.FillScreen(Screen, 1024, 768);
    }
    ~UnitSession()
    {
        Session.Process().Stop();
        if (!MadeHome.empty())
            fs::remove_all(MadeHome);
    }

    bool Started = false;

    // The screen as it is now, null when no screenshot could be taken.
    QImage Screenshot() const { return Screen.Shot(Dir / "screen.png"); }

    // The first screenshot that shows what is waited for, or the last one taken.
    QImage WaitFor(const std::function<bool(const QImage&)>& shows, std::chrono::seconds limit) const
    {
        QImage shot;
        for (auto end = std::chrono::steady_clock::now() + limit; std::chrono::steady_clock::now() < end;) {
            shot = Screenshot();
            if (!shot.isNull() && shows(shot))
                return shot;
            std::this_thread::sleep_for(250ms);
        }
        return shot;
    }

    std::string Output() const { return TempDir::Read(Dir / "session.log"); }

    bool Click(int x, int y) const { return Screen.Click(x, y); }

private:
    TempDir Dir;
    VirtualScreen Screen;
    CageSession Session;
    std::string MadeHome;
};

// Tells when the kiosk first looks into its drive root: a card that is in before that is not
// offered, so the test inserts one only afterwards.
class FolderOpened {
public:
    explicit FolderOpened(const std::string& folder) : Fd(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        if (Fd >= 0)
            ::inotify_add_watch(Fd, folder.c_str(), IN_OPEN);
    }
    ~FolderOpened()
    {
        if (Fd >= 0)
            ::close(Fd);
    }
    // Waits for an opening, and takes every one reported so far.
    bool Wait(std::chrono::milliseconds limit) const
    {
        pollfd p{Fd, POLLIN, 0};
        if (Fd < 0 || ::poll(&p, 1, int(limit.count())) != 1)
            return false;
        char events[4096];
        while (::read(Fd, events, sizeof events) > 0) {
        }
        return true;
    }

private:
    int Fd;
};

// The share of pixels within a few levels of a colour.
double Share(const QImage& image, QRgb colour)
{
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    long near = 0;
    for (int y = 0; y < rgb.height(); ++y)
        for (int x = 0; x < rgb.width(); ++x) {
            const QRgb p = rgb.pixel(x, y);
            if (std::abs(qRed(p) - qRed(colour)) <= 12 && std::abs(qGreen(p) - qGreen(colour)) <= 12 &&
                std::abs(qBlue(p) - qBlue(colour)) <= 12)
                ++near;
        }
    return double(near) / (double(rgb.width()) * rgb.height());
}

// Drawn: mostly not black, and more than a flat fill.
bool Drawn(const QImage& image)
{
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    std::map<QRgb, int> colours;
    long dark = 0;
    for (int y = 0; y < rgb.height(); y += 2)
        for (int x = 0; x < rgb.width(); x += 2) {
            const QRgb p = rgb.pixel(x, y);
            ++colours[p];
            dark += qRed(p) + qGreen(p) + qBlue(p) < 40;
        }
    const long sampled = long((rgb.width() + 1) / 2) * ((rgb.height() + 1) / 2);
    return dark * 2 < sampled && colours.size() > 64;
}

// The keypad's own colour (the most frequent one of its picture that is neither white nor
// black) and the share of a screen of the given size it takes when the kiosk's 1024 x 768
// design is scaled to fit that screen.
struct Keypad {
    QRgb Colour = 0;
    double ExpectedShare = 0;
};

Keypad KeypadOn(QSize screen)
{
    const QImage keypad = QImage(QString::fromStdString(Kiosk + "/Images/numkey.bmp")).convertToFormat(QImage::Format_RGB32);
    std::map<QRgb, int> count;
    for (int y = 0; y < keypad.height(); ++y)
        for (int x = 0; x < keypad.width(); ++x) {
            const QColor c(keypad.pixel(x, y));
            if (c.lightness() > 30 && c.lightness() < 225 && c.saturation() > 60)
                ++count[keypad.pixel(x, y)];
        }
    Keypad result;
    int most = 0;
    for (const auto& [colour, n] : count)
        if (n > most)
            result.Colour = colour, most = n;
    const double scale = std::min(screen.width() / 1024.0, screen.height() / 768.0);
    result.ExpectedShare = most * scale * scale / (double(screen.width()) * screen.height());
    return result;
}

TEST_F(InstalledPackage, KioskDrawsItsStartPageInItsSession)
{
    const UnitSettings unit = ReadUnit();
    UnitSession cage(unit);
    ASSERT_TRUE(cage.Started) << cage.Output();
    const QImage start = cage.WaitFor(Drawn, 60s);
    start.save(QString::fromStdString(std::string(BUILD_DIR) + "/package-start.png"));
    ASSERT_FALSE(start.isNull()) << "no screenshot:\n" << cage.Output();
    EXPECT_TRUE(Drawn(start)) << "the start page is not drawn (build/package-start.png):\n" << cage.Output();
}

TEST_F(InstalledPackage, KioskInItsSessionTakesAClientNumberForACardAndShowsTheStartPageWhenItGoes)
{
    if (std::string missing = CardImage::Missing(); !missing.empty())
        GTEST_SKIP() << "no card image here: " << missing;
    const UnitSettings unit = ReadUnit();
    Card card;
    ASSERT_TRUE(card.Make());

    const FolderOpened looked(Kiosk + "/card");
    UnitSession cage(unit);
    ASSERT_TRUE(cage.Started) << cage.Output();
    ASSERT_TRUE(looked.Wait(60s)) << "the kiosk never looked at its drive root:\n" << cage.Output();
    const QImage start = cage.WaitFor(Drawn, 60s);
    ASSERT_FALSE(start.isNull()) << "no screenshot:\n" << cage.Output();
    ASSERT_TRUE(Drawn(start)) << "the start page is not drawn:\n" << cage.Output();
    const Keypad keypad = KeypadOn(start.size());
    ASSERT_GT(keypad.ExpectedShare, 0.005);
    // The keypad drawn: at least half of its colour's pixels, whatever scaling smooths away.
    const auto keypadDrawn = [&](const QImage& shot) { return Share(shot, keypad.Colour) > keypad.ExpectedShare / 2; };
    const auto keypadGone = [&](const QImage& shot) { return Share(shot, keypad.Colour) < keypad.ExpectedShare / 10; };
    EXPECT_TRUE(keypadGone(start));
    start.save(QString::fromStdString(std::string(BUILD_DIR) + "/package-start.png"));
    // A look after the start page is up: the kiosk has surely met its reader empty by then.
    ASSERT_TRUE(looked.Wait(30s)) << "the kiosk stopped looking at its drive root:\n" << cage.Output();

    std::string output;
    ASSERT_EQ(Shell(MountCard + " add " + card.Device(), &output), 0) << output;
    // The kiosk looks every 3 s; a loaded machine draws in software slowly.
    const QImage number = cage.WaitFor(keypadDrawn, 90s);
    number.save(QString::fromStdString(std::string(BUILD_DIR) + "/package-client-number.png"));
    EXPECT_TRUE(keypadDrawn(number)) << "no keypad on the screen (build/package-client-number.png); drive root: "
                                     << MountOf(Kiosk + "/card") << "; as the kiosk user: "
                                     << CommandOutput(AsKiosk(unit, "ls -A " + Quote(Kiosk + "/card"))) << "\n"
                                     << cage.Output();
    // Client number 16 typed on the keypad at (368, 280), 88 x 86 keys, through cage: the
    // kiosk user makes the order folder and the photos replace the keypad.
    for (const QPoint key : {QPoint(0, 1), QPoint(2, 2), QPoint(2, 0)}) {
        EXPECT_TRUE(cage.Click(368 + 88 * key.x() + 44, 280 + 345 - 86 * key.y() - 43));
        std::this_thread::sleep_for(300ms);
    }
    const std::string order = Kiosk + "/Orders/16";
    const QImage photos =
        cage.WaitFor([&](const QImage& shot) { return keypadGone(shot) && fs::exists(order + "/Order.txt"); }, 30s);
    photos.save(QString::fromStdString(std::string(BUILD_DIR) + "/package-photos.png"));
    EXPECT_EQ(TempDir::Read(order + "/Order.txt"), "0\r\n") << "(build/package-photos.png)\n" << cage.Output();
    EXPECT_EQ(Trimmed(CommandOutput("stat -c %U " + Quote(order))), "kiosk");
    EXPECT_EQ(Shell(MountHelper + " remove " + card.Device(), &output), 0) << output;
    // Back to the start page once the card is out: neither the browser's white nor black.
    const auto startShown = [](const QImage& shot) {
        const QColor corner = shot.pixelColor(4, 4);
        return corner != QColor(Qt::white) && corner != QColor(Qt::black);
    };
    EXPECT_TRUE(startShown(cage.WaitFor(startShown, 30s))) << cage.Output();
    fs::remove_all(order);
}

// Light grey dialog background with the red error icon: a message box, drawn.
bool ErrorBoxDrawn(const QImage& image)
{
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    long light = 0, red = 0;
    for (int y = 0; y < rgb.height(); ++y)
        for (int x = 0; x < rgb.width(); ++x) {
            const QRgb p = rgb.pixel(x, y);
            light += qRed(p) > 220 && qGreen(p) > 220 && qBlue(p) > 220;
            red += qRed(p) > 180 && qGreen(p) < 80 && qBlue(p) < 80;
        }
    return light > rgb.width() * rgb.height() / 50 && red > 50;
}

TEST_F(InstalledPackage, KioskShowsItsStartUpErrorInAMessageBoxInItsSession)
{
    const UnitSettings unit = ReadUnit();
    const std::string picture = Kiosk + "/Images/left.png", aside = Kiosk + "/left.png.aside";
    fs::rename(picture, aside);
    {
        UnitSession cage(unit);
        EXPECT_TRUE(cage.Started) << cage.Output();
        const QImage box = cage.WaitFor(ErrorBoxDrawn, 60s);
        box.save(QString::fromStdString(std::string(BUILD_DIR) + "/package-error-box.png"));
        EXPECT_TRUE(ErrorBoxDrawn(box)) << "no message box (build/package-error-box.png):\n" << cage.Output();
        EXPECT_NE(cage.Output().find("left.png"), std::string::npos) << cage.Output();
    }
    fs::rename(aside, picture);
}

TEST_F(InstalledPackage, ReinstallKeepsTheShopsFilesAndOrders)
{
    const std::map<std::string, std::string> shops = {
        {"Config.ini", TempDir::Read(Kiosk + "/Config.ini") + "The shop's remark.\r\n"},
        {"ticket.txt", "The shop's ticket #Order#\r\n"},
        {"Images/numkey.bmp", "the shop's keypad"},
        {"pages/start1.html", "<html>the shop's page</html>"},
        {"Orders/17/Order.txt", "5\r\n"},
    };
    for (const auto& [name, bytes] : shops) {
        fs::create_directories(fs::path(Kiosk + "/" + name).parent_path());
        std::ofstream(Kiosk + "/" + name, std::ios::binary) << bytes;
    }
    fs::remove(Kiosk + "/pages/start2.html");

    std::string output;
    ASSERT_EQ(Apt("install --reinstall " + Quote(Deb()), &output), 0) << output;
    for (const auto& [name, bytes] : shops)
        EXPECT_EQ(TempDir::Read(Kiosk + "/" + name), bytes) << name;
    // A file the shop lacks comes back from the template.
    EXPECT_TRUE(fs::exists(Kiosk + "/pages/start2.html"));
    EXPECT_EQ(Trimmed(CommandOutput("stat -c %U:%G " + Kiosk + "/Orders")), "kiosk:kiosk");
}

TEST_F(InstalledPackage, PurgeKeepsAFolderWithOrdersAndRemovesAnEmptyOne)
{
    std::string output;
    fs::create_directories(Kiosk + "/Orders/18");
    ASSERT_EQ(Apt("purge photo-kiosk", &output), 0) << output;
    EXPECT_TRUE(fs::exists(Kiosk + "/Orders/18")) << "orders are the shop's";
    EXPECT_FALSE(fs::exists("/usr/bin/kiosk"));

    ASSERT_EQ(Apt("install " + Quote(Deb()), &output), 0) << output;
    fs::remove_all(Kiosk + "/Orders/17");
    fs::remove_all(Kiosk + "/Orders/18");
    ASSERT_EQ(Apt("purge photo-kiosk", &output), 0) << output;
    EXPECT_FALSE(fs::exists(Kiosk));
}

} // namespace

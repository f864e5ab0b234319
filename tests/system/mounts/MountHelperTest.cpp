// The mount helper run as udev runs it (the event in its environment), as root, on real
// loop devices: a stranger's medium gets a read-only mount at the card drive root and
// nothing else, events are taken one at a time and in order, and a drive root the kiosk
// user could steer is refused.
#include "support/CardImage.h"
#include "support/CaseName.h"
#include "support/Command.h"
#include "support/KioskFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

std::string Quote(const std::string& text) { return "'" + std::regex_replace(text, std::regex("'"), "'\\''") + "'"; }

std::string Trimmed(std::string text)
{
    while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
        text.pop_back();
    return text;
}

// The kernel's name of the driver for a file system type as udev names it.
std::string Driver(const std::string& type) { return type == "ntfs" ? "ntfs3" : type; }

bool KernelHas(const std::string& driver)
{
    std::string output;
    return RunCommand("grep -qw " + driver + " /proc/filesystems || { modprobe -q " + driver +
                          " && grep -qw " + driver + " /proc/filesystems; }",
                      output) == 0;
}

// A medium of one file system type, made by its own tools, on a loop device.
class Medium {
public:
    // Makes the image in the folder and attaches it; false when that failed.
    bool Make(const std::string& folder, const std::string& type, const std::string& label = "KIOSKCARD")
    {
        image_ = folder + "/" + type + std::to_string(++made_) + ".img";
        const std::string staging = folder + "/staging";
        fs::create_directories(staging);
        // A folder with one file, for the image makers that take a folder.
        std::ofstream(staging + "/IMG_0001.JPG") << "not a photo";
        const std::string image = Quote(image_), sized = "truncate -s " + Size(type) + " " + image + " && ";
        const std::map<std::string, std::string> makers = {
            {"vfat", sized + "mkfs.vfat -n " + Quote(label) + " " + image},
            {"exfat", sized + "mkfs.exfat -L " + Quote(label) + " " + image},
            {"ntfs", sized + "mkntfs -F -Q -q -L " + Quote(label) + " " + image},
            {"iso9660", "xorriso -as mkisofs -quiet -V " + Quote(label) + " -o " + image + " " + Quote(staging)},
            {"udf", sized + "mkudffs --media-type=hd --label=" + Quote(label) + " " + image},
            // A journal written and never replayed, as a camera or a pulled stick leaves one.
            {"ext4", sized + "mkfs.ext4 -q " + image + " && head -c 4096 /dev/urandom >" + image + ".block && " +
                         "printf 'jo\\njw -b 300 %s\\njc\\n' " + image + ".block | debugfs -w -f - " + image},
            {"xfs", sized + "mkfs.xfs -q " + image},
            {"btrfs", sized + "mkfs.btrfs -q " + image},
            {"squashfs", "mksquashfs " + Quote(staging) + " " + image + " -quiet -noappend"},
        };
        return CardImage::Shell(makers.at(type)) == 0 && loop_.Attach(image_);
    }

    const std::string& Device() const { return loop_.Device(); }
    std::string Sha256() const { return CommandOutput("sha256sum " + Quote(image_)).substr(0, 64); }

private:
    static std::string Size(const std::string& type)
    {
        return type == "xfs" ? "300M" : type == "btrfs" ? "128M" : "32M";
    }

    static inline int made_ = 0;
    std::string image_;
    CardImage loop_;
};

// A kiosk folder whose first drive root is the card's, and the helper run on it as udev
// would run it: the event's variables, nothing else from this process's environment.
class MountHelperTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (std::string why = CardImage::Missing(); !why.empty())
            GTEST_SKIP() << why;
        // The kiosk user reads the card through the kiosk folder.
        fs::permissions(Kiosk.Path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                          fs::perms::others_read | fs::perms::others_exec);
        Root = Kiosk / "card";
        fs::create_directories(Root);
        SetDriveRoot(Root + "/");
    }

    void TearDown() override
    {
        for (int i = 0; i < 4 && !MountAt(Root).empty(); ++i)
            CardImage::Shell("umount -l " + Quote(Root));
    }

    void SetDriveRoot(const std::string& value)
    {
        Kiosk.Set("Disk", "Drv", {value});
        Kiosk.Write();
    }

    // The helper on one event; its journal lines (on standard error here) go to Output.
    int Event(const std::string& action, const std::string& device, const std::string& type, int seqnum,
              const std::map<std::string, std::string>& more = {})
    {
        std::map<std::string, std::string> env = {{"ACTION", action}, {"DEVNAME", device}, {"SEQNUM", std::to_string(seqnum)}};
        if (!type.empty()) {
            env["ID_FS_TYPE"] = type;
            env["ID_FS_USAGE"] = "filesystem";
        }
        for (const auto& [name, value] : more)
            env[name] = value;
        const int status = RunCommand(EventCommand(env), Output);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    std::string EventCommand(const std::map<std::string, std::string>& event) const
    {
        std::string command = "env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin KIOSK_DIR=" + Quote(Kiosk.Path()) +
                              " KIOSK_PROGRAM=" + Quote(KIOSK_EXE) + " KIOSK_MEDIA_USER=nobody KIOSK_MOUNT_RUN=" +
                              Quote(Kiosk / "run") + " KIOSK_FUSE_FD=" + Quote(FUSE_FD);
        for (const auto& [name, value] : event)
            command += " " + name + "=" + Quote(value);
        return command + " " + Quote(HELPER);
    }

    // "SOURCE FSTYPE OPTIONS" of what is mounted on the folder, "" when nothing is.
    static std::string MountAt(const std::string& folder)
    {
        return Trimmed(CommandOutput("findmnt -n -o SOURCE,FSTYPE,OPTIONS --mountpoint " + Quote(folder)));
    }
    std::string Source() const { return MountAt(Root).substr(0, MountAt(Root).find(' ')); }

    // A medium of that type in the kiosk folder (scripts/setup.sh installs the image makers).
    ::testing::AssertionResult Made(Medium& medium, const std::string& type, const std::string& label = "KIOSKCARD")
    {
        if (medium.Make(Kiosk.Path(), type, label))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure();
    }

    // The FUSE daemons of that user serving this test's media (the bracket keeps the shell
    // running pgrep from matching itself).
    std::string FuseDaemons(const std::string& user) const
    {
        return Trimmed(CommandOutput("pgrep -u " + user + " -f " + Quote(Kiosk / "run/fuse/[m]edium") + " || true"));
    }

    KioskFolder Kiosk;
    std::string Root;
    std::string Output;
};

// --- Allowed types: mounted read-only, the medium unchanged -----------------------------

class AllowedType : public MountHelperTest, public ::testing::WithParamInterface<std::string> {};

TEST_P(AllowedType, IsMountedReadOnlyAtTheDriveRootAndNeverWritten)
{
    const std::string type = GetParam();
    const bool fuse = type == "exfat" && !KernelHas("exfat");
    if (!fuse && !KernelHas(Driver(type)))
        GTEST_SKIP() << "this kernel has no " << Driver(type) << " driver (/proc/filesystems, modprobe)";
    Medium medium;
    ASSERT_TRUE(Made(medium, type));
    const std::string before = medium.Sha256();

    ASSERT_EQ(Event("add", medium.Device(), type, 1), 0) << Output;
    const std::string mounted = MountAt(Root);
    EXPECT_EQ(Source(), medium.Device()) << mounted;
    for (std::string option : {"ro", "nosuid", "nodev", "noexec"}) {
        EXPECT_TRUE(std::regex_search(mounted, std::regex("[ ,]" + option + "(,|$)"))) << option << ": " << mounted;
    }
    if ((type == "vfat" || type == "exfat") && !fuse) {
        EXPECT_NE(mounted.find("errors=remount-ro"), std::string::npos) << mounted;
    }
    EXPECT_EQ(Trimmed(CommandOutput("blockdev --getro " + medium.Device())), "1");
    if (fuse) {
        EXPECT_NE(FuseDaemons("nobody"), "") << "no exfat-fuse daemon as the unprivileged user";
        EXPECT_EQ(FuseDaemons("root"), "") << "exfat-fuse runs as root";
    }
    EXPECT_EQ(CardImage::Shell("setpriv --reuid=kiosk --regid=kiosk --clear-groups ls -A " + Quote(Root)), 0)
        << "the kiosk user cannot read the medium";
    EXPECT_NE(Output.find("mounted " + medium.Device() + " (" + type + ") read-only at " + Root), std::string::npos)
        << Output;

    ASSERT_EQ(Event("remove", medium.Device(), "", 2), 0) << Output;
    EXPECT_EQ(MountAt(Root), "");
    EXPECT_EQ(medium.Sha256(), before) << "the medium was written";
}

INSTANTIATE_TEST_SUITE_P(Mount, AllowedType, ::testing::Values("vfat", "exfat", "ntfs", "iso9660", "udf"),
                         [](const auto& c) { return CaseName(c.param); });

// --- Refused types: a journal line naming device and type, the medium unchanged ---------

class RefusedType : public MountHelperTest, public ::testing::WithParamInterface<std::string> {};

TEST_P(RefusedType, IsLeftUnmountedAndUnwrittenWithAJournalLine)
{
    const std::string type = GetParam();
    Medium medium;
    ASSERT_TRUE(Made(medium, type));
    const std::string before = medium.Sha256();

    EXPECT_EQ(Event("add", medium.Device(), type, 1), 1) << Output;
    EXPECT_NE(Output.find("err: " + medium.Device() + " not mounted: its file system \"" + type + "\" is none"),
              std::string::npos)
        << Output;
    EXPECT_EQ(MountAt(Root), "");
    EXPECT_EQ(Trimmed(CommandOutput("findmnt -n --source " + medium.Device())), "");
    EXPECT_EQ(medium.Sha256(), before) << "the medium was written";
}

INSTANTIATE_TEST_SUITE_P(Mount, RefusedType, ::testing::Values("ext4", "xfs", "btrfs", "squashfs"),
                         [](const auto& c) { return CaseName(c.param); });

// --- One medium at a time, events in order ----------------------------------------------

TEST_F(MountHelperTest, SecondMediumIsLeftAloneAndARemoveUnmountsOnlyItsOwnMedium)
{
    Medium first, second;
    ASSERT_TRUE(Made(first, "exfat"));
    ASSERT_TRUE(Made(second, "exfat"));
    ASSERT_EQ(Event("add", first.Device(), "exfat", 1), 0) << Output;
    EXPECT_EQ(Event("add", second.Device(), "exfat", 2), 0) << Output;
    EXPECT_NE(Output.find(Root + " holds " + first.Device() + "; " + second.Device() + " left alone"),
              std::string::npos)
        << Output;
    EXPECT_EQ(Source(), first.Device());

    EXPECT_EQ(Event("remove", second.Device(), "", 3), 0) << Output;
    EXPECT_EQ(Source(), first.Device()) << "removing the other medium took the card in use";
    EXPECT_EQ(Event("remove", first.Device(), "", 4), 0) << Output;
    EXPECT_EQ(MountAt(Root), "");
}

TEST_F(MountHelperTest, RemoveDuringAddEndsWithNothingMounted)
{
    Medium medium;
    ASSERT_TRUE(Made(medium, "exfat"));
    const auto add = EventCommand({{"ACTION", "add"}, {"DEVNAME", medium.Device()}, {"ID_FS_TYPE", "exfat"},
                                   {"ID_FS_USAGE", "filesystem"}, {"SEQNUM", "10"}});
    const auto remove = EventCommand({{"ACTION", "remove"}, {"DEVNAME", medium.Device()}, {"SEQNUM", "11"}});
    RunCommand("{ " + add + " & sleep 0.005; " + remove + "; wait; }", Output);
    EXPECT_EQ(MountAt(Root), "") << Output;

    // The remove may take the lock first; the add it overtook is out of date then.
    EXPECT_EQ(Event("remove", medium.Device(), "", 21), 0) << Output;
    EXPECT_EQ(Event("add", medium.Device(), "exfat", 20), 0) << Output;
    EXPECT_NE(Output.find("add of " + medium.Device() + " (event 20) is older than event 21"), std::string::npos)
        << Output;
    EXPECT_EQ(MountAt(Root), "");
}

TEST_F(MountHelperTest, AddBeforeTheOldMediumsRemoveStaysMounted)
{
    Medium medium;
    ASSERT_TRUE(Made(medium, "exfat"));
    // The next card in the same reader is added before the last card's remove is handled.
    ASSERT_EQ(Event("add", medium.Device(), "exfat", 31), 0) << Output;
    EXPECT_EQ(Event("remove", medium.Device(), "", 30), 0) << Output;
    EXPECT_EQ(Source(), medium.Device()) << Output;
    // A reader that stays plugged reports the card pulled as a change without a file system.
    EXPECT_EQ(Event("change", medium.Device(), "", 32), 0) << Output;
    EXPECT_EQ(MountAt(Root), "");
}

TEST_F(MountHelperTest, MediumInAnotherReaderReplacesOneWhoseDeviceIsGone)
{
    Medium pulled, next;
    ASSERT_TRUE(Made(pulled, "exfat"));
    ASSERT_TRUE(Made(next, "exfat"));
    // The pulled card's device node, which goes before its remove event is handled.
    const std::string node = "/dev/kiosk-test-" + std::to_string(::getpid());
    struct stat st {};
    ASSERT_EQ(::stat(pulled.Device().c_str(), &st), 0);
    ASSERT_EQ(::mknod(node.c_str(), S_IFBLK | 0600, st.st_rdev), 0);
    EXPECT_EQ(Event("add", node, "exfat", 1), 0) << Output;
    ::unlink(node.c_str());
    ASSERT_EQ(Source(), node);

    EXPECT_EQ(Event("add", next.Device(), "exfat", 2), 0) << Output;
    EXPECT_EQ(Source(), next.Device()) << Output;
    EXPECT_NE(Output.find("unmounted " + node + " from " + Root + ": its medium is gone"), std::string::npos) << Output;
}

// --- The drive root as the kiosk reads it, and one the kiosk user could steer -----------

TEST_F(MountHelperTest, DriveRootIsReadAsTheKioskReadsItTrailingBlankAndBackslashesIncluded)
{
    SetDriveRoot(std::regex_replace(Root, std::regex("/"), "\\") + "\\ \t");
    Medium medium;
    ASSERT_TRUE(Made(medium, "exfat"));
    ASSERT_EQ(Event("add", medium.Device(), "exfat", 1), 0) << Output;
    EXPECT_EQ(Source(), medium.Device()) << Output;
}

struct UnsafeRoot {
    const char* Label;
    std::string (*Make)(const std::string& kiosk); // makes the drive root, returns its configured path
    const char* Helper;                             // what the helper's journal line says
    const char* Check;                              // what kiosk --check says
};

void PrintTo(const UnsafeRoot& c, std::ostream* os) { *os << c.Label; }

std::string Elsewhere(const std::string& kiosk)
{
    fs::create_directories(kiosk + "/elsewhere");
    return kiosk + "/elsewhere";
}

const UnsafeRoot UnsafeRoots[] = {
    {"link to a root folder",
     [](const std::string& k) {
         fs::create_directory_symlink(Elsewhere(k), k + "/link");
         return k + "/link/";
     },
     "the drive root " "%/link is a link", "it is a link"},
    {"folder under a linked folder",
     [](const std::string& k) {
         fs::create_directories(Elsewhere(k) + "/card");
         fs::create_directory_symlink(k + "/elsewhere", k + "/linked");
         return k + "/linked/card/";
     },
     "is reached through a link", "it is reached through a link"},
    {"folder of the kiosk user",
     [](const std::string& k) {
         CardImage::Shell("chown kiosk " + Quote(Elsewhere(k)));
         return k + "/elsewhere/";
     },
     "is not owned by root", "it is not owned by root"},
    {"folder anyone may write",
     [](const std::string& k) {
         fs::permissions(Elsewhere(k), fs::perms::all);
         return k + "/elsewhere/";
     },
     "may be written by users other than root (mode 777)", "users other than root may write it"},
    {"folder the kiosk group may write",
     [](const std::string& k) {
         CardImage::Shell("chgrp kiosk " + Quote(Elsewhere(k)) + " && chmod 0775 " + Quote(k + "/elsewhere"));
         return k + "/elsewhere/";
     },
     "may be written by users other than root (mode 775)", "users other than root may write it"},
};

class UnsafeDriveRoot : public MountHelperTest, public ::testing::WithParamInterface<UnsafeRoot> {};

TEST_P(UnsafeDriveRoot, IsRefusedByTheHelperAndReportedByTheCheck)
{
    const UnsafeRoot& c = GetParam();
    const std::string configured = c.Make(Kiosk.Path());
    SetDriveRoot(configured);
    Medium medium;
    ASSERT_TRUE(Made(medium, "exfat"));

    EXPECT_EQ(Event("add", medium.Device(), "exfat", 1), 1) << Output;
    const std::string said = std::regex_replace(c.Helper, std::regex("%"), Kiosk.Path());
    EXPECT_NE(Output.find("err: " + medium.Device() + " not mounted: "), std::string::npos) << Output;
    EXPECT_NE(Output.find(said), std::string::npos) << Output;
    for (const std::string& folder : {Kiosk / "elsewhere", Kiosk / "elsewhere/card", configured}) {
        EXPECT_EQ(MountAt(folder), "") << folder;
    }

    std::string check;
    RunCommand("cd " + Quote(Kiosk.Path()) + " && LC_ALL=C.UTF-8 " + Quote(KIOSK_EXE) + " --check", check);
    EXPECT_NE(check.find("[Disk][Drv] drive root \"" + configured + "\": " + c.Check), std::string::npos) << check;
    EXPECT_NE(check.find("the mount helper mounts no card there"), std::string::npos) << check;
}

INSTANTIATE_TEST_SUITE_P(Mount, UnsafeDriveRoot, ::testing::ValuesIn(UnsafeRoots),
                         [](const auto& c) { return CaseName(c.param.Label); });

// --- What a stranger names: labels never reach a command line -----------------------------

TEST_F(MountHelperTest, HostileLabelsAndNamesChangeNothing)
{
    Medium medium;
    ASSERT_TRUE(Made(medium, "exfat", "-o rw,exec"));
    const std::string planted = Kiosk / "planted";
    const std::string hostile = "$(touch " + planted + ")`touch " + planted + "`;touch " + planted + "\n-o rw";

    // A device name given by hand that is no device: refused, and shown harmlessly.
    EXPECT_EQ(Event("add", "/dev/null;touch " + planted, "exfat", 1), 1) << Output;
    EXPECT_NE(Output.find("/dev/null?touch?"), std::string::npos) << Output;

    ASSERT_EQ(Event("add", medium.Device(), "exfat", 2, {{"ID_FS_LABEL", hostile}, {"ID_FS_LABEL_ENC", hostile}}), 0)
        << Output;
    EXPECT_EQ(Source(), medium.Device());
    EXPECT_NE(MountAt(Root).find(" ro,"), std::string::npos) << MountAt(Root);
    EXPECT_EQ(Output.find("-o rw"), std::string::npos) << Output;
    EXPECT_FALSE(fs::exists(planted));
}

} // namespace

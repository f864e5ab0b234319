// A real exFAT card: an image attached to a loop device and mounted through FUSE at a
// configured drive root, seen coming and going through Poll. Needs root; as root it makes
// the device nodes it needs when the system has none.
#include "unit/media/MediaFixture.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <sys/sysmacros.h>

namespace media_test {
namespace {

std::string Tool(const char* name)
{
    for (const char* dir : {"/usr/sbin/", "/sbin/", "/usr/bin/", "/bin/"}) {
        std::string path = std::string(dir) + name;
        if (::access(path.c_str(), X_OK) == 0)
            return path;
    }
    return {};
}

// Runs a command line; its first output line goes to firstLine when asked for.
int Shell(const std::string& command, std::string* firstLine = nullptr)
{
    FILE* p = ::popen((command + " 2>&1").c_str(), "r");
    if (!p)
        return -1;
    std::array<char, 512> line {};
    std::string output;
    while (std::fgets(line.data(), line.size(), p))
        output += line.data();
    int status = ::pclose(p);
    if (firstLine)
        *firstLine = output.substr(0, output.find('\n'));
    if (status != 0)
        std::fprintf(stderr, "card test: %s: %s", command.c_str(), output.c_str());
    return status;
}

void EnsureNode(const char* path, mode_t type, unsigned major, unsigned minor)
{
    if (::access(path, F_OK) != 0)
        ::mknod(path, type | 0600, makedev(major, minor));
}

class CardImageTest : public MediaTest {
protected:
    void SetUp() override
    {
        MediaTest::SetUp();
        if (::geteuid() != 0)
            GTEST_SKIP() << "needs root for loop devices and mounts";
        mkfs_ = Tool("mkfs.exfat");
        fuse_ = Tool("mount.exfat-fuse");
        if (fuse_.empty())
            fuse_ = Tool("exfat-fuse");
        if (mkfs_.empty() || fuse_.empty() || Tool("losetup").empty())
            GTEST_SKIP() << "exfatprogs, exfat-fuse or losetup missing (scripts/setup.sh installs them)";
        if (::access("/dev/loop-control", F_OK) != 0 && !Tool("modprobe").empty())
            Shell(Tool("modprobe") + " loop");
        EnsureNode("/dev/loop-control", S_IFCHR, 10, 237);
        EnsureNode("/dev/fuse", S_IFCHR, 10, 229);
        if (::access("/dev/fuse", R_OK | W_OK) != 0)
            GTEST_SKIP() << "no /dev/fuse";
        MakeCard();
    }
    void TearDown() override
    {
        for (const std::string& m : mounted_)
            Shell("umount -l '" + m + "'");
        if (!loop_.empty())
            Shell("losetup -d " + loop_);
        MediaTest::TearDown();
    }

    // A 64 MiB exFAT image, attached to a free loop device.
    void MakeCard()
    {
        image_ = dir_ / "card.img";
        MakeFile(image_, 64LL << 20);
        ASSERT_EQ(Shell(mkfs_ + " -L CARD '" + image_ + "'"), 0);
        for (int attempt = 0; attempt < 8 && loop_.empty(); ++attempt) {
            std::string device;
            if (Shell("losetup --find --show '" + image_ + "'", &device) == 0) {
                loop_ = device;
                break;
            }
            // Containers may lack the device node the kernel handed out: make it and retry.
            if (Shell("losetup --find", &device) == 0 && device.rfind("/dev/loop", 0) == 0)
                EnsureNode(device.c_str(), S_IFBLK, 7, static_cast<unsigned>(std::atoi(device.c_str() + 9)));
        }
        ASSERT_FALSE(loop_.empty()) << "no loop device could be attached";
    }
    void Mount(const std::string& folder)
    {
        ASSERT_EQ(Shell(fuse_ + " " + loop_ + " '" + folder + "'"), 0);
        mounted_.push_back(folder);
    }
    void Unmount(const std::string& folder)
    {
        ASSERT_EQ(Shell("umount '" + folder + "'"), 0);
        mounted_.erase(std::find(mounted_.begin(), mounted_.end(), folder));
    }
    // Photos and other files as a camera and a customer leave them.
    void FillCard()
    {
        std::string staging = Folder("staging");
        Mount(staging);
        for (const char* f : {"DCIM", "DCIM/100CANON", "DCIM/101CANON", "\xD0\xA4\xD0\xBE\xD1\x82\xD0\xBE", "Empty"})
            MakeFolder(staging + f);
        for (int i = 1; i <= 40; ++i)
            MakeFile(staging + "DCIM/10" + std::to_string(i % 2) + "CANON/IMG_" + std::to_string(1000 + i) + ".JPG",
                     300000 + i * 1000);
        MakeFile(staging + "DCIM/100CANON/THUMB.JPG", 300000);
        MakeFile(staging + "\xD0\xA4\xD0\xBE\xD1\x82\xD0\xBE/\xD0\xBC\xD0\xBE\xD1\x80\xD0\xB5.jpg", 500000);
        MakeFile(staging + "readme.txt", 500000);
        MakeFile(staging + "top.jpg", 700000);
        MakeFile(staging + "EXIT.KEY", 0);
        Unmount(staging);
    }

    std::string mkfs_, fuse_, image_, loop_;
    std::vector<std::string> mounted_;
};

TEST_F(CardImageTest, CardIsCataloguedInWalkOrderWhenMountedAndForgottenWhenUnmounted)
{
    FillCard();
    std::string root = Folder("drive");
    TDisk& disk = NewDisk({Folder("other"), root});
    disk.Poll();
    EXPECT_FALSE(disk.IsMounted());

    Mount(root);
    disk.Poll();
    ASSERT_TRUE(disk.IsMounted());
    Names expected = Expected(root);
    ASSERT_EQ(expected.size(), 42u);
    EXPECT_EQ(Catalogue(disk), expected);
    EXPECT_TRUE(disk.ExitKeyFound());

    Unmount(root);
    disk.Poll();
    EXPECT_FALSE(disk.IsMounted());
    EXPECT_EQ(disk.LastIndex(), 0);
    EXPECT_EQ(disk.FileName(0), "");
}

TEST_F(CardImageTest, AnotherFileSystemMountedInsideAMediumIsNotEntered)
{
    FillCard();
    std::string root = Folder("plain");
    Photo(root + "own.jpg");
    Mount(Folder("plain/card"));
    TDisk& disk = NewDisk({root});
    disk.Poll();
    ASSERT_TRUE(disk.IsMounted());
    EXPECT_EQ(Catalogue(disk), Names{root + "own.jpg"});
}

} // namespace
} // namespace media_test

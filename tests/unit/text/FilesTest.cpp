#include "platform/Errors.h"
#include "platform/Files.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

TEST(Files, SavesLinesAs1251WithCrLfAndLoadsThemBack)
{
    TempDir dir;
    std::string file = dir / "Order.txt";
    SaveTextLines(file, {"41", "1_2_10x15.JPG          2", "Заказ"});
    EXPECT_EQ(TempDir::Read(file), "41\r\n1_2_10x15.JPG          2\r\n\xC7\xE0\xEA\xE0\xE7\r\n");
    EXPECT_EQ(LoadTextLines(file), (std::vector<std::string>{"41", "1_2_10x15.JPG          2", "Заказ"}));
}

TEST(Files, KioskPathsWithBackslashesReachTheFile)
{
    TempDir dir;
    dir.Write("Images/a.bmp", "x");
    EXPECT_TRUE(FileExists(dir.Path() + "\\Images\\a.bmp"));
    EXPECT_TRUE(DirectoryExists(dir.Path() + "\\Images\\"));
    EXPECT_FALSE(FileExists(dir.Path() + "\\Images"));
    EXPECT_FALSE(DirectoryExists(dir.Path() + "\\Images\\a.bmp"));
}

TEST(Files, FileExistsDoesNotFollowSymbolicLinks)
{
    TempDir dir;
    std::string target = dir.Write("real.jpg", "x");
    std::filesystem::create_symlink(target, dir / "link.jpg");
    EXPECT_TRUE(FileExists(target));
    EXPECT_FALSE(FileExists(dir / "link.jpg"));
}

TEST(Files, MissingFileRaisesAnErrorNamingThePath)
{
    TempDir dir;
    std::string file = dir / "Config.ini";
    try {
        ReadFileBytes(file);
        FAIL();
    } catch (const EFOpenError& e) {
        EXPECT_NE(std::string(e.what()).find("\"" + file + "\""), std::string::npos) << e.what();
    }
    EXPECT_THROW(ReadFileBytes(dir.Path()), EFOpenError); // a folder is no file
}

TEST(Files, FailedAtomicWriteKeepsTheOldFile)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "root writes into read-only folders";
    TempDir dir;
    std::string file = dir.Write("Order.txt", "0\r\n");
    std::filesystem::permissions(dir.Path(), std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    EXPECT_THROW(WriteFileAtomic(file, "41\r\n"), EFCreateError);
    std::filesystem::permissions(dir.Path(), std::filesystem::perms::owner_all);
    EXPECT_EQ(TempDir::Read(file), "0\r\n");
}

TEST(Files, AtomicWriteLeavesNoTemporaryFile)
{
    TempDir dir;
    std::string file = dir / "t.txt";
    WriteFileAtomic(file, "a");
    WriteFileAtomic(file, "b");
    EXPECT_EQ(TempDir::Read(file), "b");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 1);
}

TEST(Files, RenameAndDeleteReportSuccess)
{
    TempDir dir;
    std::string a = dir.Write("a", "1");
    EXPECT_TRUE(RenameFile(a, dir / "b"));
    EXPECT_FALSE(RenameFile(a, dir / "c"));
    EXPECT_TRUE(DeleteFile(dir / "b"));
    EXPECT_FALSE(DeleteFile(dir / "b"));
    EXPECT_TRUE(CreateDir(dir / "x"));
    EXPECT_FALSE(CreateDir(dir / "x"));
}

// The temporary name of a file written whole, as this process would give it.
std::string HostName()
{
    char name[256] = {};
    ::gethostname(name, sizeof name - 1);
    return name;
}

std::string Temporary(const std::string& target, const std::string& host, pid_t pid)
{
    return target + "~" + host + "~" + std::to_string(pid) + ".tmp";
}

pid_t EndedProcess()
{
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    ::waitpid(child, nullptr, 0);
    return child;
}

struct SweptEntry {
    std::string Path; // below the root
    bool Removed;
    std::string Why;
};

// What a kiosk of this host left half-written when it stopped goes; nothing else does: not a
// kiosk still running, not another host's kiosk sharing the folders, not what lies outside
// the client and format folders, not what a link leads to.
TEST(Files, SweepRemovesOnlyWhatStoppedKiosksOfThisHostLeft)
{
    TempDir dir;
    TempDir outside;
    const std::string host = HostName();
    const pid_t ended = EndedProcess();
    const std::vector<SweptEntry> entries{
        {Temporary("5/Order.txt", host, ended), true, "order file of a stopped kiosk"},
        {Temporary("5/1_2_10x15.jpg", host, ended), true, "photo copy of a stopped kiosk"},
        {Temporary("5/10x15/2_1_10x15.jpg", host, ended), true, "in a format folder"},
        {Temporary("5/3_1_10x15.jpg", host, ::getpid()), true, "a kiosk before a restart with this id"},
        {Temporary("5/4_1_10x15.jpg", host, 1), false, "a process of this host that runs"},
        {Temporary("5/5_1_10x15.jpg", "other-kiosk", ended), false, "another host's kiosk"},
        {Temporary("5/6_1_10x15.jpg", host + "x", ended), false, "a host whose name only begins alike"},
        {Temporary("stray", host, ended), false, "in the order root itself"},
        {Temporary("5/10x15/deeper/7.jpg", host, ended), false, "below a format folder"},
        {"5/Order.txt", false, "the order file"},
        {"5/1_2_10x15.jpg", false, "a photo"},
        {"5/notes.tmp", false, "a file that only ends alike"},
        {"5/~" + host + "~" + std::to_string(ended) + ".tmp", false, "no name before the mark"},
        {"5/x~" + host + "~12a.tmp", false, "no process id"}};
    for (const auto& entry : entries)
        dir.Write(entry.Path, "x");
    const std::string beyond = outside.Write(Temporary("8_1_10x15.jpg", host, ended), "x");
    std::filesystem::create_directory_symlink(outside.Path(), dir / "6");
    std::filesystem::create_directory_symlink(outside.Path(), dir / "5/15x21");
    std::filesystem::create_symlink(beyond, dir / Temporary("5/9_1_10x15.jpg", host, ended));

    SweepStaleTemporaries(dir.Path(), 2);

    for (const auto& entry : entries)
        EXPECT_EQ(std::filesystem::exists(dir / entry.Path), !entry.Removed) << entry.Why << ": " << entry.Path;
    EXPECT_TRUE(std::filesystem::exists(beyond)) << "followed a link";
    EXPECT_TRUE(std::filesystem::is_symlink(dir / Temporary("5/9_1_10x15.jpg", host, ended))) << "a link is no temporary";
}

TEST(Files, DuplicateGivesASecondNameToTheSameBytes)
{
    TempDir dir;
    const std::string from = dir.Write("1_2_10x15.jpg", "photo");
    const std::string to = dir.Write("1_3_15x21.jpg", "left from before");
    ASSERT_TRUE(DuplicateFile(from, dir.Path() + "\\1_3_15x21.jpg"));
    EXPECT_EQ(TempDir::Read(from), "photo");
    EXPECT_EQ(TempDir::Read(to), "photo");
    // Both names already one file: still one file, and no temporary is left.
    ASSERT_TRUE(DuplicateFile(from, to));
    EXPECT_TRUE(std::filesystem::equivalent(from, to));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 2);

    EXPECT_FALSE(DuplicateFile(dir / "missing.jpg", dir / "new.jpg"));
    EXPECT_FALSE(std::filesystem::exists(dir / "new.jpg"));
    EXPECT_THROW(DuplicateFile(from, dir / "no/such/folder.jpg"), EFCreateError);
}

} // namespace

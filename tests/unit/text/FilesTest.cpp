#include "platform/system/Errors.h"
#include "platform/files/Files.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <csignal>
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

std::string Temporary(const std::string& target, const std::string& owner, const std::string& kind = "1")
{
    return target + "~" + owner + "~" + kind + ".tmp";
}

// A process of this host that runs until it is ended.
class OtherProcess {
public:
    OtherProcess() : Pid(::fork())
    {
        if (Pid == 0) {
            ::pause();
            ::_exit(0);
        }
        Tag = OwnerTag(Pid);
    }
    ~OtherProcess() { End(); }
    void End()
    {
        if (Pid > 0) {
            ::kill(Pid, SIGKILL);
            ::waitpid(Pid, nullptr, 0);
            Pid = 0;
        }
    }
    pid_t Pid;
    std::string Tag;
};

// The tag with one part of its process ("id.start.boot") replaced.
std::string WithPart(const std::string& tag, int part, const std::string& value)
{
    const std::size_t mark = tag.rfind('~');
    std::string host = tag.substr(0, mark + 1);
    std::string process = tag.substr(mark + 1);
    std::vector<std::string> parts;
    for (std::size_t p = 0, dot;; p = dot + 1) {
        dot = process.find('.', p);
        parts.push_back(process.substr(p, dot == std::string::npos ? std::string::npos : dot - p));
        if (dot == std::string::npos)
            break;
    }
    parts.at(static_cast<std::size_t>(part)) = value;
    return host + parts[0] + "." + parts[1] + "." + parts[2];
}

struct SweptEntry {
    std::string Path; // below the root
    bool Removed;
    std::string Why;
};

// What a kiosk process of this host left half-written when it stopped goes; nothing else
// does: not a process still running (this one, a second kiosk, one whose id a stopped kiosk
// had), not another host's kiosk sharing the folders, not what lies outside the client and
// format folders, not what a link leads to.
TEST(Files, SweepRemovesOnlyWhatStoppedKiosksOfThisHostLeft)
{
    TempDir dir;
    TempDir outside;
    OtherProcess running;
    OtherProcess stopped;
    ASSERT_FALSE(running.Tag.empty());
    ASSERT_FALSE(stopped.Tag.empty());
    const std::string ended = stopped.Tag;
    stopped.End();
    const std::string self = OwnerTag();
    const std::string host = self.substr(0, self.rfind('~'));
    const std::vector<SweptEntry> entries{
        {Temporary("5/Order.txt", ended), true, "order file of a stopped kiosk"},
        {Temporary("5/1_2_10x15.jpg", ended, "17"), true, "photo copy of a stopped kiosk"},
        {Temporary("5/10x15/2_1_10x15.jpg", ended), true, "in a format folder"},
        {Temporary("5/3_1_10x15.jpg", WithPart(running.Tag, 1, "1")), true, "a stopped kiosk whose id a process reuses"},
        {Temporary("5/3_2_10x15.jpg", WithPart(self, 2, "0123456789ab")), true, "a kiosk of an earlier boot"},
        {Temporary("5/4_1_10x15.jpg", running.Tag), false, "a second kiosk process that runs"},
        {Temporary("5/4_2_10x15.jpg", running.Tag, "ready"), false, "its replacement waiting"},
        {Temporary("5/4_3_10x15.jpg", self), false, "this process's own"},
        {Temporary("5/5_1_10x15.jpg", "other-kiosk~" + ended.substr(ended.rfind('~') + 1)), false, "another host's kiosk"},
        {Temporary("5/6_1_10x15.jpg", host + "x~" + ended.substr(ended.rfind('~') + 1)), false,
         "a host whose name only begins alike"},
        {Temporary("stray", ended), false, "in the order root itself"},
        {Temporary("5/10x15/deeper/7.jpg", ended), false, "below a format folder"},
        {"5/Order.txt", false, "the order file"},
        {"5/1_2_10x15.jpg", false, "a photo"},
        {"5/notes.tmp", false, "a file that only ends alike"},
        {"5/~" + ended + "~1.tmp", false, "no name before the mark"},
        {"5/x~" + host + "~12a.tmp", false, "no process"}};
    for (const auto& entry : entries)
        dir.Write(entry.Path, "x");
    const std::string beyond = outside.Write(Temporary("8_1_10x15.jpg", ended), "x");
    std::filesystem::create_directory_symlink(outside.Path(), dir / "6");
    std::filesystem::create_directory_symlink(outside.Path(), dir / "5/15x21");
    std::filesystem::create_symlink(beyond, dir / Temporary("5/9_1_10x15.jpg", ended));

    SweepStaleTemporaries(dir.Path(), 2);

    for (const auto& entry : entries)
        EXPECT_EQ(std::filesystem::exists(dir / entry.Path), !entry.Removed) << entry.Why << ": " << entry.Path;
    EXPECT_TRUE(std::filesystem::exists(beyond)) << "followed a link";
    EXPECT_TRUE(std::filesystem::is_symlink(dir / Temporary("5/9_1_10x15.jpg", ended))) << "a link is no temporary";
}

// A stopped process's record of pending names goes to the settle step, a running one's
// does not, and a record cut short in its writing is only removed.
TEST(Files, SweepHandsAStoppedProcesssPendingNamesToItsSettleStep)
{
    TempDir dir;
    OtherProcess running;
    OtherProcess stopped;
    const std::string ended = stopped.Tag;
    stopped.End();
    dir.Write(Temporary("5/Order.txt", ended, "pending3"), "1_2_10x15.jpg\n10x15\\1_2_10x15.jpg\n.\n");
    dir.Write(Temporary("6/Order.txt", ended, "pending4"), "2_2_10x15.jpg\n");
    dir.Write(Temporary("7/Order.txt", running.Tag, "pending5"), "3_2_10x15.jpg\n.\n");
    std::vector<std::pair<std::string, std::vector<std::string>>> settled;
    SweepStaleTemporaries(dir.Path(), 2, [&](const std::string& folder, const std::vector<std::string>& names) {
        settled.emplace_back(std::filesystem::relative(folder, dir.Path()).string(), names);
        return true;
    });
    ASSERT_EQ(settled.size(), 1u);
    EXPECT_EQ(settled[0].first, "5");
    EXPECT_EQ(settled[0].second, (std::vector<std::string>{"1_2_10x15.jpg", "10x15\\1_2_10x15.jpg"}));
    EXPECT_FALSE(std::filesystem::exists(dir / Temporary("5/Order.txt", ended, "pending3")));
    EXPECT_FALSE(std::filesystem::exists(dir / Temporary("6/Order.txt", ended, "pending4")));
    EXPECT_TRUE(std::filesystem::exists(dir / Temporary("7/Order.txt", running.Tag, "pending5")));
}

// A link planted where the next temporary would be made is neither followed nor removed:
// the file is written beside it, and what the link points to stays as it was.
TEST(Files, PlantedLinksAtTemporaryNamesAreNotFollowed)
{
    TempDir dir;
    TempDir outside;
    const std::string victim = outside.Write("victim", "precious");
    const std::string target = dir / "Order.txt";
    for (int n = 0; n < 80; ++n) {
        std::filesystem::create_symlink(victim, Temporary(target, OwnerTag(), std::to_string(n)));
        std::filesystem::create_symlink(victim, Temporary(target, OwnerTag(), "pending" + std::to_string(n)));
    }
    std::filesystem::create_symlink(victim, Temporary(target, OwnerTag(), "ready"));
    std::filesystem::create_symlink(victim, Temporary(target, OwnerTag(), "old"));
    SaveTextLines(target, {"0"});
    SaveTextLines(target, {"41"});
    DropPendingNames(RecordPendingNames(target, {"1_2_10x15.jpg"}));
    ASSERT_TRUE(DuplicateFile(target, dir / "copy.txt"));
    EXPECT_EQ(TempDir::Read(target), "41\r\n");
    EXPECT_EQ(TempDir::Read(dir / "copy.txt"), "41\r\n");
    EXPECT_EQ(TempDir::Read(victim), "precious");
    EXPECT_TRUE(std::filesystem::is_symlink(Temporary(target, OwnerTag(), "7")));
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

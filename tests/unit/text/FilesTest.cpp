#include "platform/Errors.h"
#include "platform/Files.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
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

} // namespace

// Noticing a medium in the drive slots, and its removal.
#include "MediaFixture.h"

#include "platform/files/Paths.h"
#include "support/CaseName.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <filesystem>

namespace media_test {
namespace {

class PollTest : public MediaTest {
protected:
    // Drive roots d1 ... dn, empty folders (no medium).
    Names Drives(int n)
    {
        Names drives;
        for (int i = 1; i <= n; ++i)
            drives.push_back(Folder(std::string("d").append(std::to_string(i))));
        return drives;
    }
    static void Empty(const std::string& folder)
    {
        for (const auto& e : std::filesystem::directory_iterator(folder))
            std::filesystem::remove_all(e.path());
    }
    static void ExpectRemoved(const TDisk& disk)
    {
        EXPECT_FALSE(disk.IsMounted());
        EXPECT_EQ(disk.LastIndex(), 0);
        for (std::int32_t i : {0, 1, 9999, 999999, -1, 1000000, INT_MAX, INT_MIN})
            EXPECT_EQ(disk.FileName(i), "") << i;
    }
};

TEST_F(PollTest, NoDriveConfiguredNeverMounts)
{
    TDisk& disk = NewDisk({});
    disk.Poll();
    EXPECT_FALSE(disk.IsMounted());
    EXPECT_EQ(disk.LastIndex(), 0);
}

TEST_F(PollTest, EmptyFolderIsNoMediumAndOneWithoutPhotosIsAnEmptyCatalogue)
{
    Names d = Drives(2);
    TDisk& disk = NewDisk(d);
    disk.Poll();
    EXPECT_FALSE(disk.IsMounted());
    MakeFile(d[1] + "readme.txt", 10);
    disk.Poll();
    EXPECT_TRUE(disk.IsMounted());
    EXPECT_EQ(disk.LastIndex(), -1);
    EXPECT_EQ(disk.FileName(0), "");
}

// A medium that gives no photo shows the customer an empty page: the operator's journal
// says why, and says nothing when there is no file or when a photo is found.
struct JournalCase {
    const char* Label;
    std::vector<std::pair<std::string, long long>> Files;
    std::string Line; // "" for no line
};

void PrintTo(const JournalCase& c, std::ostream* os) { *os << c.Label; }

class EmptyCatalogueJournal : public PollTest, public ::testing::WithParamInterface<JournalCase> {};

TEST_P(EmptyCatalogueJournal, TellsWhyTheMediumGaveNoPhoto)
{
    const std::string root = Folder("phone");
    Folder("phone/DCIM");
    for (const auto& [name, size] : GetParam().Files)
        MakeFile(root + name, size);
    TDisk& disk = NewDisk({root}, {"jpg", "peg"});
    testing::internal::CaptureStderr();
    disk.Poll();
    disk.Poll();
    const std::string journal = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(disk.IsMounted());
    const std::string want = GetParam().Line.empty() ? "" : "kiosk: The medium at " + root + GetParam().Line + "\n";
    EXPECT_EQ(journal, want);
}

INSTANTIATE_TEST_SUITE_P(Media, EmptyCatalogueJournal, ::testing::Values(
    JournalCase{"PhonePhotosNotListed", {{"DCIM/IMG_0001.HEIC", 2000000}, {"DCIM/IMG_0002.HEIC", 2000000}},
                " holds 2 files but no photo: none ends in [Disk] Ext (jpg, peg) and is larger than "
                "[Disk] FileMinSize (300000 bytes)"},
    JournalCase{"PhotosTooSmall", {{"DCIM/thumb.jpg", 1000}},
                " holds 1 file but no photo: none ends in [Disk] Ext (jpg, peg) and is larger than "
                "[Disk] FileMinSize (300000 bytes)"},
    JournalCase{"OnePhotoAmongOthers", {{"DCIM/IMG_0001.HEIC", 2000000}, {"DCIM/IMG_0003.JPG", 400000}}, ""},
    JournalCase{"OnlyAnEmptyFolder", {}, ""}),
    [](const auto& row) { return std::string(row.param.Label); });

TEST_F(PollTest, MissingDriveRootIsNoMedium)
{
    TDisk& disk = NewDisk({dir_ / "nowhere/", dir_.Write("plain-file", "x") + "/"});
    disk.Poll();
    EXPECT_FALSE(disk.IsMounted());
}

TEST_F(PollTest, SecondSlotWinsOverFourthUntilRemoved)
{
    Names d = Drives(4);
    Photo(d[1] + "second.jpg");
    Photo(d[3] + "fourth.jpg");
    TDisk& disk = NewDisk(d);
    disk.Poll();
    ASSERT_TRUE(disk.IsMounted());
    EXPECT_EQ(Catalogue(disk), Names{d[1] + "second.jpg"});
    disk.Poll();
    EXPECT_EQ(Catalogue(disk), Names{d[1] + "second.jpg"});
    Empty(d[1]);
    disk.Poll();
    ExpectRemoved(disk);
    disk.Poll();
    ASSERT_TRUE(disk.IsMounted());
    EXPECT_EQ(Catalogue(disk), Names{d[3] + "fourth.jpg"});
}

TEST_F(PollTest, ExchangedBetweenPollsIsNotARemoval)
{
    Names d = Drives(1);
    Photo(d[0] + "old.jpg");
    TDisk& disk = NewDisk(d);
    disk.Poll();
    ASSERT_EQ(::rename((d[0] + "old.jpg").c_str(), (d[0] + "new.jpg").c_str()), 0);
    Photo(d[0] + "more.jpg");
    disk.Poll();
    EXPECT_TRUE(disk.IsMounted());
    EXPECT_EQ(Catalogue(disk), Names{d[0] + "old.jpg"});
}

TEST_F(PollTest, RemovalEmptiesTheCatalogueUntilTheNextMedium)
{
    Names d = Drives(1);
    for (int i = 0; i < 30; ++i)
        Photo(d[0] + std::to_string(i) + ".jpg");
    TDisk& disk = NewDisk(d);
    disk.Poll();
    ASSERT_EQ(disk.LastIndex(), 29);
    std::filesystem::remove_all(d[0]);
    disk.Poll();
    ExpectRemoved(disk);
    disk.Poll();
    ExpectRemoved(disk);
    Folder("d1");
    Photo(d[0] + "again.jpg");
    disk.Poll();
    EXPECT_EQ(Catalogue(disk), Names{d[0] + "again.jpg"});
}

TEST_F(PollTest, TenthDriveTakesPartEleventhAndDuplicatesDoNot)
{
    Names d = Drives(11);
    Names configured = {d[0]};
    configured.insert(configured.end(), d.begin(), d.end()); // d1 twice, then d2 ... d11
    Photo(d[10] + "eleventh.jpg");
    TDisk& disk = NewDisk(configured);
    disk.Poll();
    EXPECT_FALSE(disk.IsMounted());
    Photo(d[9] + "tenth.jpg");
    disk.Poll();
    ASSERT_TRUE(disk.IsMounted());
    EXPECT_EQ(Catalogue(disk), Names{d[9] + "tenth.jpg"});
}

// However the drive root is written, every catalogue entry names the file it was found as.
struct DriveRootCase {
    const char* Label;
    const char* Written; // how the root folder "card" follows the temporary folder
    const char* Root;    // what the entries start with after the temporary folder
};

void PrintTo(const DriveRootCase& c, std::ostream* os) { *os << c.Label; }

class DriveRootTest : public MediaTest, public ::testing::WithParamInterface<DriveRootCase> {};

TEST_P(DriveRootTest, EntriesNameExistingFiles)
{
    const DriveRootCase& c = GetParam();
    std::string native = Folder("card");
    Folder("card/DCIM");
    Photo(native + "top.jpg");
    Photo(native + "DCIM/in.jpg");
    std::string written = dir_.Path() + c.Written;
    TDisk& disk = NewDisk({written});
    disk.Poll();
    ASSERT_TRUE(disk.IsMounted());
    std::string root = dir_.Path() + c.Root;
    Names got = Catalogue(disk);
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, (Names{root + "DCIM\\in.jpg", root + "top.jpg"}));
    for (const std::string& entry : got)
        EXPECT_TRUE(std::filesystem::is_regular_file(NativePath(entry))) << entry;
}

INSTANTIATE_TEST_SUITE_P(Forms, DriveRootTest, ::testing::Values(
    DriveRootCase{"native separator at the end", "/card/", "/card/"},
    DriveRootCase{"kiosk separator at the end", "\\card\\", "\\card\\"},
    DriveRootCase{"no separator at the end", "/card", "/card\\"},
    DriveRootCase{"kiosk separators and none at the end", "\\card", "\\card\\"}),
                         [](const auto& c) { return CaseName(c.param.Label); });

} // namespace
} // namespace media_test

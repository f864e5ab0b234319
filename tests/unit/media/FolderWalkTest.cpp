// The walk on its own: the same walk whatever its window of descriptors, and a medium
// that changes under it (folders vanishing or swapped, as when a card is pulled out).
#include "MediaFixture.h"

#include "media/FolderWalk.h"
#include "support/CaseName.h"

#include <filesystem>
#include <functional>
#include <utility>

namespace media_test {
namespace {

// Records what the walk reports; hooks let a test change the medium mid-walk.
class Recorder : public TWalkVisitor {
public:
    void FolderEntered(const TDirList& folder) override
    {
        Events.push_back(std::string(folder.IsOpen() ? "enter" : "enter-failed"));
        ++Depth;
        if (OnEnter)
            OnEnter(Events.size());
    }
    void FileFound(const std::string& path, const TDirEntry& entry, const TDirList& folder) override
    {
        bool present = (entry.Size >= 0 ? entry.Size : folder.FileSize(entry.Name.data())) >= 0;
        Events.push_back((present ? "file " : "gone ") + path + std::string(entry.Name));
        ++Files;
        if (OnFile)
            OnFile(path + std::string(entry.Name));
    }
    void FolderLeft() override
    {
        Events.push_back("leave");
        --Depth;
    }
    bool WalkFull() const override { return Files >= Limit; }

    Names Events;
    int Depth = 0;
    std::size_t Files = 0;
    std::size_t Limit = SIZE_MAX;
    std::function<void(std::size_t)> OnEnter;
    std::function<void(const std::string&)> OnFile;

    bool Reported(const std::string& needle) const
    {
        for (const auto& e : Events)
            if (e.find(needle) != std::string::npos)
                return true;
        return false;
    }
};

class FolderWalkTest : public MediaTest {
protected:
    Names Walk(const std::string& root, std::size_t window, std::size_t helpers = TFolderWalk::DefaultHelpers)
    {
        Recorder r;
        TFolderWalk(r, window, helpers).Run(root);
        EXPECT_EQ(r.Depth, 0);
        return r.Events;
    }
    // A tree 6 levels deep with files and folders side by side at every level.
    std::string Tree()
    {
        std::string root = Folder("card");
        std::string rel = "card";
        for (int level = 0; level < 6; ++level) {
            for (const char* side : {"x", "y"}) {
                Folder(rel + "/" + side);
                Photo(dir_ / rel + "/" + side + "/f" + std::to_string(level) + ".jpg");
            }
            Photo(dir_ / rel + "/a.jpg");
            Photo(dir_ / rel + "/z.jpg");
            rel += "/m";
            Folder(rel);
        }
        return root;
    }
};

// Neither the window of descriptors nor the folders read ahead change the walk.
TEST_F(FolderWalkTest, SmallWindowAndReadingAheadWalkExactlyLikeALargeWindowAlone)
{
    std::string root = Tree();
    Names wide = Walk(root, 64, 0);
    for (std::size_t window : {2, 3, 64})
        for (std::size_t helpers : {std::size_t{0}, std::size_t{1}, TFolderWalk::DefaultHelpers})
            EXPECT_EQ(Walk(root, window, helpers), wide) << "window " << window << ", " << helpers << " helpers";
    EXPECT_EQ(std::count(wide.begin(), wide.end(), "enter"), 19);
}

TEST_F(FolderWalkTest, FolderRemovedBeforeItsTurnEndsAtOnce)
{
    std::string root = Folder("card");
    for (const char* sub : {"A", "B"}) {
        Folder("card/" + std::string(sub));
        Photo(root + sub + "/in" + sub + ".jpg");
    }
    Photo(root + "top.jpg");
    Names listed = Listing(root);
    std::string first = std::find(listed.begin(), listed.end(), "A") < std::find(listed.begin(), listed.end(), "B") ? "A" : "B";
    Recorder r;
    r.OnEnter = [&](std::size_t) {
        if (r.Depth == 2 && !r.Reported("enter-failed"))
            std::filesystem::remove_all(root + (first == "A" ? "B" : "A"));
    };
    TFolderWalk(r).Run(root);
    EXPECT_EQ(r.Depth, 0);
    EXPECT_TRUE(r.Reported("top.jpg"));
    EXPECT_TRUE(r.Reported("in" + first));
    EXPECT_FALSE(r.Reported(first == "A" ? "inB" : "inA"));
    EXPECT_EQ(std::count(r.Events.begin(), r.Events.end(), "enter-failed"), 1);
}

TEST_F(FolderWalkTest, FolderRemovedWhileListedEndsAndTheWalkGoesOn)
{
    std::string root = Folder("card");
    std::string big = Folder("card/big");
    for (int i = 0; i < 5000; ++i)
        MakeFile(big + "photo_with_a_long_name_" + std::to_string(i) + ".jpg", 400000);
    std::string after = Folder("card/zz");
    Photo(after + "after.jpg");
    Recorder r;
    r.OnFile = [&](const std::string& path) {
        if (path.rfind(root + "big\\", 0) == 0 && std::filesystem::exists(big))
            std::filesystem::remove_all(big);
    };
    TFolderWalk(r).Run(root);
    EXPECT_EQ(r.Depth, 0);
    // The first file was there; the rest of the listing already read is gone, none unread is.
    EXPECT_LT(r.Files, 5001u);
    EXPECT_EQ(std::count_if(r.Events.begin(), r.Events.end(),
                            [&](const std::string& e) { return e.rfind("file " + root + "big\\", 0) == 0; }), 1);
    EXPECT_TRUE(r.Reported("file " + root + "zz\\after.jpg"));
}

TEST_F(FolderWalkTest, FolderSwappedWhileClosedIsNotContinued)
{
    std::string root = Folder("card");
    std::string rel = "card";
    for (const char* level : {"a", "b", "c", "d"}) {
        rel.append("/").append(level);
        Folder(rel);
        Photo(dir_ / rel + "/p.jpg");
    }
    Recorder r;
    r.OnEnter = [&](std::size_t) {
        if (r.Depth == 5) { // in a/b/c/d: the shallower folders hold no descriptor now
            ASSERT_EQ(::rename((root + "a").c_str(), (dir_ / "stolen").c_str()), 0);
            Folder("card/a");
            Folder("card/a/b");
            Folder("card/a/b/c");
            for (const char* folder : {"a/", "a/b/", "a/b/c/"})
                for (int i = 0; i < 50; ++i)
                    Photo(root + folder + "intruder" + std::to_string(i) + ".jpg");
        }
    };
    TFolderWalk(r, 2).Run(root);
    EXPECT_EQ(r.Depth, 0);
    EXPECT_FALSE(r.Reported("intruder"));
    EXPECT_TRUE(r.Reported("file " + root + "a\\b\\c\\d\\p.jpg"));
}

// Folders are read ahead while the walk is still in a sibling; one replaced meanwhile is
// listed as its parent names it now, never as it was read ahead.
TEST_F(FolderWalkTest, FolderReplacedAfterReadingAheadIsListedAsItIsNow)
{
    std::string root = Folder("card");
    constexpr int Siblings = 16;
    for (int i = 0; i < Siblings; ++i) {
        Folder("card/s" + std::to_string(i));
        Photo(root + "s" + std::to_string(i) + "/old.jpg");
    }
    Recorder r;
    bool swapped = false;
    r.OnEnter = [&](std::size_t) {
        if (r.Depth != 2 || std::exchange(swapped, true))
            return;
        for (int i = 0; i < Siblings; ++i) {
            const std::string name = "s" + std::to_string(i);
            ASSERT_EQ(::rename((root + name).c_str(), (dir_ / ("stolen" + std::to_string(i))).c_str()), 0);
            Folder("card/" + name);
            Photo(root + name + "/new.jpg");
        }
    };
    TFolderWalk(r).Run(root);
    EXPECT_EQ(r.Depth, 0);
    // The folder entered was open before the swap and goes on as it was; every other is new.
    EXPECT_EQ(std::count_if(r.Events.begin(), r.Events.end(),
                            [](const std::string& e) { return e.find("old.jpg") != std::string::npos; }), 1);
    int renewed = 0;
    for (int i = 0; i < Siblings; ++i)
        renewed += r.Reported("file " + root + "s" + std::to_string(i) + "\\new.jpg");
    EXPECT_GE(renewed, Siblings - 1);
}

TEST_F(FolderWalkTest, FullStopsEveryFolderAtOnce)
{
    std::string root = Tree();
    Recorder r;
    r.Limit = 3;
    TFolderWalk(r).Run(root);
    EXPECT_EQ(r.Files, 3u);
    EXPECT_EQ(r.Depth, 0);
    EXPECT_EQ(r.Events.back(), "leave");
}

TEST_F(FolderWalkTest, RootThatCannotBeOpenedIsVisitedAndLeft)
{
    Recorder r;
    TFolderWalk(r).Run(dir_ / "missing/");
    EXPECT_EQ(r.Events, (Names{"enter-failed", "leave"}));
}

// The rule the walk and its read-ahead helpers share, on entries of a folder whose kiosk path
// is 10 characters long.
struct EnterCase {
    const char* Label;
    std::string Name;
    TEntryKind Kind;
    bool Entered;
};

void PrintTo(const EnterCase& c, std::ostream* os) { *os << c.Label; }

class MayEnterTest : public ::testing::TestWithParam<EnterCase> {};

TEST_P(MayEnterTest, FolderIsEnteredOrPassedOver)
{
    const EnterCase& c = GetParam();
    EXPECT_EQ(TFolderWalk::MayEnter(10, TDirEntry{c.Name, c.Kind}), c.Entered);
}

// The folder's own path is the parent's, its name and a "\".
const std::size_t LongestName = MaxPathLength - 10 - 1;

INSTANTIATE_TEST_SUITE_P(Entries, MayEnterTest, ::testing::Values(
    EnterCase{"plain folder", "DCIM", TEntryKind::Folder, true},
    EnterCase{"backslash in the name", "a\\b", TEntryKind::Folder, false},
    EnterCase{"backslash alone", "\\", TEntryKind::Folder, false},
    EnterCase{"file", "DCIM", TEntryKind::File, false},
    EnterCase{"link or device", "DCIM", TEntryKind::Other, false},
    EnterCase{"path just long enough", std::string(LongestName, 'x'), TEntryKind::Folder, true},
    EnterCase{"path one too long", std::string(LongestName + 1, 'x'), TEntryKind::Folder, false}),
                         [](const auto& c) { return CaseName(c.param.Label); });

TEST(SkipsNameTest, OnlyANameHoldingABackslashIsSkipped)
{
    EXPECT_TRUE(TFolderWalk::SkipsName("photo\\.jpg"));
    EXPECT_FALSE(TFolderWalk::SkipsName("photo.jpg"));
    EXPECT_FALSE(TFolderWalk::SkipsName("photo/.jpg"));
}

} // namespace
} // namespace media_test

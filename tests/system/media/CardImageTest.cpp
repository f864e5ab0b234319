// A real exFAT card: an image attached to a loop device and mounted through FUSE at a
// configured drive root, seen coming and going through Poll. Needs root; as root it makes
// the device nodes it needs when the system has none.
#include "media/FolderWalk.h"
#include "support/CardImage.h"
#include "unit/media/MediaFixture.h"

#include <algorithm>
#include <atomic>
#include <deque>
#include <filesystem>
#include <thread>
#include <utility>

namespace media_test {
namespace {

class CardImageTest : public MediaTest {
protected:
    void SetUp() override
    {
        MediaTest::SetUp();
        if (std::string why = CardImage::Missing(); !why.empty())
            GTEST_SKIP() << why;
        ASSERT_TRUE(card_.Make(dir_ / "card.img", 64LL << 20)) << "no loop device could be attached";
    }
    void Mount(const std::string& folder) { ASSERT_TRUE(card_.Mount(folder)); }
    void Unmount(const std::string& folder) { ASSERT_TRUE(card_.Unmount(folder)); }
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

    CardImage card_;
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

// Where cards are mounted relative to the drive root "kiosk/", and which of them the walk
// must leave unentered. A drive root that is no mount point is the folder in which an
// automounter makes one folder per medium: a card mounted directly below it is the medium.
struct MountLayout {
    const char* Label;
    std::vector<std::pair<int, std::string>> Mounts; // card, folder below the temporary folder
    bool OwnPhoto;                                   // kiosk/own.jpg on the plain root
    Names Unentered;                                 // mount folders below the drive root
};

void PrintTo(const MountLayout& c, std::ostream* os) { *os << c.Label; }

class MountLayoutTest : public MediaTest, public ::testing::WithParamInterface<MountLayout> {
protected:
    void SetUp() override
    {
        MediaTest::SetUp();
        if (std::string why = CardImage::Missing(); !why.empty())
            GTEST_SKIP() << why;
        for (int i = 0; i < 2; ++i) {
            ASSERT_TRUE(cards_[i].Make(dir_ / ("card" + std::to_string(i) + ".img"), 32LL << 20));
            std::string staging = Folder("staging");
            ASSERT_TRUE(cards_[i].Mount(staging));
            MakeFolder(staging + "DCIM");
            for (int n = 0; n < 3; ++n)
                Photo(staging + "DCIM/CARD" + std::to_string(i) + "_" + std::to_string(n) + ".JPG");
            Photo(staging + "top" + std::to_string(i) + ".jpg");
            ASSERT_TRUE(cards_[i].Unmount(staging));
        }
    }

    CardImage cards_[2];
};

TEST_P(MountLayoutTest, WalkEntersTheMediumAndNoMountInsideIt)
{
    const MountLayout& c = GetParam();
    std::string root = Folder("kiosk");
    if (c.OwnPhoto)
        Photo(root + "own.jpg");
    for (const auto& [card, folder] : c.Mounts) {
        std::filesystem::create_directories(dir_ / folder);
        ASSERT_TRUE(cards_[card].Mount(dir_ / folder));
    }
    Names expected;
    std::size_t hidden = 0;
    for (const std::string& entry : Expected(root)) {
        bool inside = false;
        for (std::string unentered : c.Unentered) {
            std::replace(unentered.begin(), unentered.end(), '/', '\\');
            inside = inside || entry.rfind(root + unentered + "\\", 0) == 0;
        }
        if (inside)
            ++hidden;
        else
            expected.push_back(entry);
    }
    ASSERT_EQ(hidden, c.Unentered.size() * 4) << "each unentered card holds four photos";
    ASSERT_EQ(expected.size(), (c.Mounts.size() - c.Unentered.size()) * 4 + (c.OwnPhoto ? 1 : 0));

    TDisk& disk = NewDisk({root});
    disk.Poll();
    ASSERT_TRUE(disk.IsMounted());
    EXPECT_EQ(Catalogue(disk), expected);
}

INSTANTIATE_TEST_SUITE_P(Mounts, MountLayoutTest, ::testing::Values(
    MountLayout{"card directly below a plain root", {{0, "kiosk/CARD"}}, false, {}},
    MountLayout{"card beside the plain root's own photo", {{0, "kiosk/CARD"}}, true, {}},
    MountLayout{"two cards directly below a plain root", {{0, "kiosk/A"}, {1, "kiosk/B"}}, false, {}},
    MountLayout{"card two levels below a plain root", {{0, "kiosk/sub/CARD"}}, true, {"sub/CARD"}},
    MountLayout{"card inside a root that is a mount", {{0, "kiosk"}, {1, "kiosk/inner"}}, false, {"inner"}},
    MountLayout{"card inside a card below a plain root", {{0, "kiosk/CARD"}, {1, "kiosk/CARD/inner"}}, false,
                {"CARD/inner"}}));

// What a walk reports, sizes included; it wants the sizes of the photos as the catalogue does.
class WalkLog : public TWalkVisitor {
public:
    void FolderEntered(const TDirList& folder) override { Events.push_back(folder.IsOpen() ? "enter" : "enter-failed"); }
    void FileFound(const std::string& path, const TDirEntry& entry, const TDirList& folder) override
    {
        const std::int64_t size = entry.Size >= 0 ? entry.Size : folder.FileSize(entry.Name.data());
        Events.push_back(path + std::string(entry.Name) + " " + std::to_string(size));
    }
    void FolderLeft() override { Events.push_back("leave"); }
    bool WalkFull() const override { return false; }
    bool WantsSize(std::string_view name) const override
    {
        return name.size() >= 3 && (name.substr(name.size() - 3) == "jpg" || name.substr(name.size() - 3) == "JPG");
    }

    Names Events;
};

// A pipe that tells whether anyone opened it: a writer waits in open until a reader comes.
class WatchedPipe {
public:
    explicit WatchedPipe(const std::string& path) : Path(path)
    {
        EXPECT_EQ(::mkfifo(path.c_str(), 0644), 0) << path;
        Writer = std::thread([this] {
            const int fd = ::open(Path.c_str(), O_WRONLY | O_CLOEXEC);
            OpenedByOthers = !Released;
            if (fd >= 0)
                ::close(fd);
        });
    }
    ~WatchedPipe() { Release(); }
    // Lets the writer go; true when a reader other than this one came first.
    bool Release()
    {
        if (Writer.joinable()) {
            Released = true;
            const int fd = ::open(Path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
            Writer.join();
            if (fd >= 0)
                ::close(fd);
        }
        return OpenedByOthers;
    }

private:
    std::string Path;
    std::atomic<bool> Released = false;
    std::atomic<bool> OpenedByOthers = false;
    std::thread Writer;
};

// The folders of a card read ahead on helper threads change nothing the walk reports: a
// card of nested folders, one longer than a read-ahead chunk, mounted directly below a
// plain drive root that holds links (into the card, out of the root, to itself) and pipes.
class ReadAheadTest : public MediaTest {
protected:
    static constexpr long long MinSize = 1000; // exFAT holds no sparse files: small photos
    void SetUp() override
    {
        MediaTest::SetUp();
        if (std::string why = CardImage::Missing(); !why.empty())
            GTEST_SKIP() << why;
        ASSERT_TRUE(card_.Make(dir_ / "card.img", 64LL << 20)) << "no loop device could be attached";
        std::string staging = Folder("staging");
        ASSERT_TRUE(card_.Mount(staging));
        FillCard(staging);
        ASSERT_TRUE(card_.Unmount(staging));
    }
    static void Files(const std::string& folder, const std::string& stem, int count)
    {
        for (int i = 0; i < count; ++i)
            MakeFile(folder + stem + std::to_string(i) + (i % 3 ? ".JPG" : ".jpg"), i % 5 ? 2000 + i : 500);
    }
    static void FillCard(const std::string& card)
    {
        MakeFolder(card + "DCIM");
        for (int f = 0; f < 24; ++f) {
            const std::string folder = card + "DCIM/" + std::to_string(100 + f) + "CANON/";
            MakeFolder(folder);
            Files(folder, "IMG_", 12);
            MakeFile(folder + "clip.mov", 5000);
        }
        std::string deep = card + "DCIM/100CANON/";
        for (const char* level : {"a", "b", "c", "d", "e"}) {
            deep += std::string(level) + "/";
            MakeFolder(deep);
            Files(deep, level, 3);
        }
        // Sub-folders before, inside and after the first chunk of a long listing.
        const std::string big = card + "BIG/";
        MakeFolder(big);
        MakeFolder(big + "first");
        Files(big + "first/", "f", 4);
        Files(big, "a", 700);
        MakeFolder(big + "middle");
        Files(big + "middle/", "m", 4);
        Files(big, "b", 700);
        MakeFolder(big + "last");
        Files(big + "last/", "l", 4);
        Files(card, "top", 3);
    }

    CardImage card_;
};

TEST_F(ReadAheadTest, SameWalkAndCatalogueAsWithoutReadingAhead)
{
    std::string outside = Folder("outside");
    Photo(outside + "secret.jpg");
    std::string root = Folder("kiosk");
    ASSERT_TRUE(card_.Mount(Folder("kiosk/CARD")));
    Folder("kiosk/sub");
    Files(root + "sub/", "own", 3);
    for (auto [link, target] : {std::pair{"out", outside}, {"loop", std::string(".")}, {"again", std::string("CARD")},
                                {"deep", std::string("CARD/DCIM/100CANON")}, {"link.jpg", outside + "secret.jpg"},
                                {"sub/back", std::string("..")}})
        ASSERT_EQ(::symlink(target.c_str(), (root + link).c_str()), 0) << link;
    std::deque<WatchedPipe> pipes;
    for (const char* pipe : {"pipe.jpg", "DCIM", "sub/fifo"})
        pipes.emplace_back(root + pipe);

    WalkLog alone;
    TFolderWalk(alone, TFolderWalk::DefaultWindow, 0).Run(root);
    for (std::size_t helpers : {std::size_t{1}, TFolderWalk::DefaultHelpers}) {
        WalkLog ahead;
        TFolderWalk(ahead, TFolderWalk::DefaultWindow, helpers).Run(root);
        EXPECT_EQ(ahead.Events, alone.Events) << helpers << " helpers";
    }

    TDisk& disk = NewDisk({root});
    disk.SetOption("FileMinSize", std::to_string(MinSize));
    disk.Poll();
    ASSERT_TRUE(disk.IsMounted());
    Names expected = Expected(root, MinSize);
    EXPECT_GT(expected.size(), 1300u);
    EXPECT_EQ(Catalogue(disk), expected);
    for (WatchedPipe& pipe : pipes)
        EXPECT_FALSE(pipe.Release()) << "a pipe was opened";
}

} // namespace
} // namespace media_test

// A real exFAT card: an image attached to a loop device and mounted through FUSE at a
// configured drive root, seen coming and going through Poll. Needs root; as root it makes
// the device nodes it needs when the system has none.
#include "support/CardImage.h"
#include "unit/media/MediaFixture.h"

#include <algorithm>
#include <filesystem>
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

} // namespace
} // namespace media_test

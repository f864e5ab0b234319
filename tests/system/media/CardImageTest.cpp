// A real exFAT card: an image attached to a loop device and mounted through FUSE at a
// configured drive root, seen coming and going through Poll. Needs root; as root it makes
// the device nodes it needs when the system has none.
#include "support/CardImage.h"
#include "unit/media/MediaFixture.h"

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

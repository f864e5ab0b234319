// Which files a scan takes for photos, and how SetOption fills its slots.
#include "MediaFixture.h"

#include "platform/system/Errors.h"
#include "support/CaseName.h"

#include <cstdlib>

namespace media_test {
namespace {

struct PhotoCase {
    const char* Label;
    std::string Name;
    long long Size;
    Names Exts;
    std::string MinSize;
    bool Catalogued;
};

void PrintTo(const PhotoCase& c, std::ostream* os) { *os << c.Label; }

class PhotoRuleTest : public MediaTest, public ::testing::WithParamInterface<PhotoCase> {};

TEST_P(PhotoRuleTest, OneFileMediumCataloguesItOrNot)
{
    const PhotoCase& c = GetParam();
    std::string root = Folder("card");
    MakeFile(root + c.Name, c.Size);
    TDisk& disk = NewDisk({root}, c.Exts);
    disk.SetOption("FileMinSize", c.MinSize);
    disk.Poll();
    ASSERT_TRUE(disk.IsMounted());
    EXPECT_EQ(Catalogue(disk), c.Catalogued ? Names{root + c.Name} : Names{});
    EXPECT_EQ(disk.LastIndex(), c.Catalogued ? 0 : -1);
}

const Names JpgBmp = {"jpg", "bmp"};
const Names NineOthersThenJpg = {"aaa", "bbb", "ccc", "ddd", "eee", "fff", "ggg", "hhh", "iii", "jpg"};
const Names TenOthersThenJpg = {"aaa", "bbb", "ccc", "ddd", "eee", "fff", "ggg", "hhh", "iii", "kkk", "jpg"};
const Names DuplicateThenJpgTenth = {"aaa", "aaa", "bbb", "ccc", "ddd", "eee", "fff", "ggg", "hhh", "iii", "jpg"};

INSTANTIATE_TEST_SUITE_P(Names, PhotoRuleTest, ::testing::Values(
    PhotoCase{"upper case name", "IMG_1.JPG", 1200000, JpgBmp, "300000", true},
    PhotoCase{"exactly the minimum", "logo.bmp", 300000, JpgBmp, "300000", false},
    PhotoCase{"one byte over", "logo.bmp", 300001, JpgBmp, "300000", true},
    PhotoCase{"four letter tail", "scan.tiff", 1200000, {"jpg", "iff"}, "300000", true},
    PhotoCase{"four letter slot", "scan.jpeg", 1200000, {"jpeg"}, "300000", false},
    PhotoCase{"no dot", "photojpg", 400000, JpgBmp, "300000", true},
    PhotoCase{"name is the extension", "jpg", 400000, JpgBmp, "300000", true},
    PhotoCase{"two characters", "pg", 400000, JpgBmp, "300000", false},
    PhotoCase{"upper case slot", "IMG.JPG", 400000, {"JPG"}, "300000", false},
    PhotoCase{"hidden file", ".hidden.jpg", 400000, JpgBmp, "300000", true},
    PhotoCase{"cyrillic extension", "\xD1\x84\xD0\xBE\xD1\x82\xD0\xBE.\xD0\x96\xD0\x9F\xD0\x93", 400000,
              {"\xD0\xB6\xD0\xBF\xD0\xB3"}, "300000", true},
    PhotoCase{"name not utf-8", "\xFF\xFE.jpg", 400000, JpgBmp, "300000", true},
    PhotoCase{"cut utf-8 at the end", "x.jp\xD0", 400000, JpgBmp, "300000", false},
    PhotoCase{"3 GiB file", "big.jpg", 3LL << 30, JpgBmp, "300000", true},
    PhotoCase{"4 GiB + 100 does not wrap to 100", "big.jpg", (4LL << 30) + 100, JpgBmp, "300000", true},
    PhotoCase{"nothing passes the 32-bit maximum", "big.jpg", 3LL << 30, JpgBmp, "2147483647", false},
    PhotoCase{"negative minimum takes empty files", "zero.jpg", 0, JpgBmp, "-1", true},
    PhotoCase{"tenth extension slot takes part", "a.jpg", 400000, NineOthersThenJpg, "300000", true},
    PhotoCase{"eleventh extension is dropped", "a.jpg", 400000, TenOthersThenJpg, "300000", false},
    PhotoCase{"duplicate takes no slot", "a.jpg", 400000, DuplicateThenJpgTenth, "300000", true}),
                         [](const auto& c) { return CaseName(c.param.Label); });

TEST_F(MediaTest, WalkOrderIsTheListingOrderDepthFirst)
{
    std::string root = Folder("card");
    for (const char* f : {"b", "a", "a/deep", "c", "c/x", "c/x/y"})
        Folder("card/" + std::string(f));
    for (const char* f : {"1.jpg", "z.JPG", "a/2.jpg", "a/deep/3.jpg", "a/4.jpg", "c/x/y/5.jpg", "c/6.jpg", "b/7.jpg"})
        Photo(root + f);
    MakeFile(root + "small.jpg", 1000);
    MakeFile(root + "a/notes.txt", 400000);
    TDisk& disk = NewDisk({root});
    disk.Poll();
    Names expected = Expected(root);
    ASSERT_EQ(expected.size(), 8u);
    EXPECT_EQ(Catalogue(disk), expected);
    EXPECT_EQ(disk.LastIndex(), 7);
    EXPECT_EQ(disk.FileName(8), "");
}

TEST_F(MediaTest, CapOfTenThousandStopsInTheMiddleOfASubFolder)
{
    std::string root = Folder("card");
    for (const char* sub : {"first", "second", "third"}) {
        std::string folder = Folder("card/" + std::string(sub));
        for (int i = 0; i < 4000; ++i)
            Photo(folder + "IMG_" + std::to_string(i) + ".jpg");
    }
    Photo(root + "top.jpg");
    TDisk& disk = NewDisk({root});
    disk.Poll();
    Names expected = Expected(root);
    ASSERT_EQ(expected.size(), 12001u);
    expected.resize(10000);
    EXPECT_EQ(disk.LastIndex(), 9999);
    EXPECT_EQ(Catalogue(disk), expected);
    EXPECT_EQ(disk.FileName(10000), "");
    EXPECT_EQ(disk.FileName(999999), "");
}

TEST_F(MediaTest, ScanThatIsNotTopLevelGoesOnFromTheRunningCount)
{
    std::string first = Folder("first");
    std::string second = Folder("second");
    Photo(first + "a.jpg");
    Photo(second + "b.jpg");
    TDisk& disk = NewDisk({});
    disk.Scan(first, true);
    disk.Scan(second, false);
    EXPECT_EQ(Catalogue(disk), (Names{first + "a.jpg", second + "b.jpg"}));
    disk.Scan(second, true);
    EXPECT_EQ(disk.LastIndex(), 0);
    EXPECT_EQ(disk.FileName(0), second + "b.jpg");
}

TEST_F(MediaTest, FileMinSizeThatIsNoNumberRaisesAndOtherNamesDoNothing)
{
    TDisk& disk = NewDisk({});
    EXPECT_THROW(disk.SetOption("FileMinSize", "300 kB"), EConvertError);
    EXPECT_THROW(disk.SetOption("FileMinSize", ""), EConvertError);
    std::string root = Folder("card");
    MakeFile(root + "a.jpg", 300001);
    disk.SetOption("filemINSIZE", "999999999");
    disk.SetOption("drv", root);
    disk.SetOption("Drv", root);
    disk.SetOption("Ext", "jpg");
    disk.Poll();
    EXPECT_EQ(Catalogue(disk), Names{root + "a.jpg"});
}

// Config.ini with the exit-key values given, a different tag looked up just before the scan.
struct ExitKeyCase {
    const char* Label;
    Names Values;
    std::string KeyFolder; // relative to the root; root is visited 1st, a 2nd, a/b 3rd, a/b/c 4th
    bool Found;
};

void PrintTo(const ExitKeyCase& c, std::ostream* os) { *os << c.Label; }

class ExitKeyTest : public MediaTest, public ::testing::WithParamInterface<ExitKeyCase> {};

TEST_P(ExitKeyTest, LookedUpOncePerFolderVisited)
{
    const ExitKeyCase& c = GetParam();
    std::string config = "[Other][Tag]\r\nx\r\n[Orvanta][ExitKey]\r\n";
    for (const auto& v : c.Values)
        config += v + "\r\n";
    LoadConfig(config + "\r\n");
    std::string root = Folder("card");
    Folder("card/a");
    Folder("card/a/b");
    Folder("card/a/b/c");
    MakeFile(root + c.KeyFolder + "EXIT.KEY", 0);
    TDisk& disk = NewDisk({root});
    TOrvanta::ReadParam("Other", "Tag", true);
    disk.Poll();
    EXPECT_TRUE(disk.IsMounted());
    EXPECT_EQ(disk.ExitKeyFound(), c.Found);
}

INSTANTIATE_TEST_SUITE_P(Folders, ExitKeyTest, ::testing::Values(
    ExitKeyCase{"root, first visit", {"EXIT.KEY"}, "", true},
    ExitKeyCase{"second visit gets the empty name", {"EXIT.KEY"}, "a/", false},
    ExitKeyCase{"third visit starts over", {"EXIT.KEY"}, "a/b/", true},
    ExitKeyCase{"fourth visit gets the empty name", {"EXIT.KEY"}, "a/b/c/", false},
    ExitKeyCase{"two values: second visit gets the second", {"OTHER", "EXIT.KEY"}, "a/", true},
    ExitKeyCase{"two values: fourth visit gets the first", {"OTHER", "EXIT.KEY"}, "a/b/c/", false},
    ExitKeyCase{"no value configured", {}, "", false},
    ExitKeyCase{"leading backslash still names a file of the folder", {"\\EXIT.KEY"}, "", true}),
                         [](const auto& c) { return CaseName(c.param.Label); });

// A customer's card of some folders, taken out, then a service card with the key in its
// root: the service card ends the kiosk on its first insertion, whatever the customer's
// scan left the shared lookup cursor at.
struct ServiceCardCase {
    const char* Label;
    Names Values;
    int CustomerFolders; // the root and this many minus one sub-folders
};

void PrintTo(const ServiceCardCase& c, std::ostream* os) { *os << c.Label; }

class ServiceCardTest : public MediaTest, public ::testing::WithParamInterface<ServiceCardCase> {};

TEST_P(ServiceCardTest, KeyInTheRootIsFoundAfterACustomersCard)
{
    const ServiceCardCase& c = GetParam();
    std::string config = "[Orvanta][ExitKey]\r\n";
    for (const auto& v : c.Values)
        config += v + "\r\n";
    LoadConfig(config + "\r\n");
    std::string root = Folder("card");
    Photo(root + "customer.jpg");
    for (int i = 1; i < c.CustomerFolders; ++i)
        Folder("card/sub" + std::to_string(i));
    TDisk& disk = NewDisk({root});
    disk.Poll();
    ASSERT_TRUE(disk.IsMounted());
    ASSERT_EQ(std::system(("rm -rf '" + root + "'*").c_str()), 0);
    disk.Poll();
    ASSERT_FALSE(disk.IsMounted());

    MakeFile(root + "EXIT.KEY", 0);
    disk.Poll();
    ASSERT_TRUE(disk.IsMounted());
    EXPECT_TRUE(disk.ExitKeyFound());
}

INSTANTIATE_TEST_SUITE_P(Cards, ServiceCardTest, ::testing::Values(
    ServiceCardCase{"one value, customer card of one folder", {"EXIT.KEY"}, 1},
    ServiceCardCase{"one value, customer card of two folders", {"EXIT.KEY"}, 2},
    ServiceCardCase{"one value, customer card of three folders", {"EXIT.KEY"}, 3},
    ServiceCardCase{"two values, customer card of one folder", {"EXIT.KEY", "SPARE.KEY"}, 1},
    ServiceCardCase{"two values, customer card of two folders", {"EXIT.KEY", "SPARE.KEY"}, 2}),
                         [](const auto& c) { return CaseName(c.param.Label); });

TEST_F(MediaTest, ExitKeyIsAFileNotAFolderAndStaysFoundAfterRemoval)
{
    std::string root = Folder("card");
    Folder("card/EXIT.KEY");
    Photo(root + "a.jpg");
    TDisk& disk = NewDisk({root});
    disk.Poll();
    EXPECT_FALSE(disk.ExitKeyFound());
    ASSERT_EQ(::rmdir((root + "EXIT.KEY").c_str()), 0);
    ASSERT_EQ(::unlink((root + "a.jpg").c_str()), 0);
    disk.Poll(); // removal: the root is empty now
    ASSERT_FALSE(disk.IsMounted());
    MakeFile(root + "EXIT.KEY", 0);
    disk.Poll();
    EXPECT_TRUE(disk.ExitKeyFound());
    ASSERT_EQ(::unlink((root + "EXIT.KEY").c_str()), 0);
    disk.Poll();
    EXPECT_FALSE(disk.IsMounted());
    EXPECT_TRUE(disk.ExitKeyFound());
}

} // namespace
} // namespace media_test

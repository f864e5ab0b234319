#include "platform/files/Paths.h"
#include "support/CaseName.h"

#include <gtest/gtest.h>

namespace {

struct PathCase {
    const char* path;
    const char* native;
    const char* name;
    const char* folder;
    const char* ext;
};

class PathsTest : public ::testing::TestWithParam<PathCase> {};

TEST_P(PathsTest, MapsAndSplitsKioskPaths)
{
    const auto& c = GetParam();
    EXPECT_EQ(NativePath(c.path), c.native);
    EXPECT_EQ(ExtractFileName(c.path), c.name);
    EXPECT_EQ(ExtractFilePath(c.path), c.folder);
    EXPECT_EQ(ExtractFileExt(c.path), c.ext);
}

INSTANTIATE_TEST_SUITE_P(Cases, PathsTest, ::testing::Values(
    PathCase{"/srv/kiosk\\Images\\a.bmp", "/srv/kiosk/Images/a.bmp", "a.bmp", "/srv/kiosk\\Images\\", ".bmp"},
    PathCase{"/media/card/IMG_1.JPG", "/media/card/IMG_1.JPG", "IMG_1.JPG", "/media/card/", ".JPG"},
    PathCase{"/o\\1234\\10x15\\1_2_10x15.jpeg", "/o/1234/10x15/1_2_10x15.jpeg", "1_2_10x15.jpeg", "/o\\1234\\10x15\\", ".jpeg"},
    PathCase{"/srv\\\\double", "/srv//double", "double", "/srv\\\\", ""},
    PathCase{"/d.dir/noext", "/d.dir/noext", "noext", "/d.dir/", ""},
    PathCase{"name.tar.gz", "name.tar.gz", "name.tar.gz", "", ".gz"},
    PathCase{"", "", "", "", ""}),
                         [](const auto& c) { return CaseName(c.index, c.param.path); });

TEST(Paths, CurrentAndExecutableFolders)
{
    std::string cwd = GetCurrentDir();
    ASSERT_FALSE(cwd.empty());
    EXPECT_TRUE(cwd == "/" || cwd.back() != '/');
    std::string exe = ExeFolder();
    ASSERT_FALSE(exe.empty());
    EXPECT_EQ(exe.back(), '/');
}

} // namespace

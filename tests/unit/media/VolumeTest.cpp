// The volume query on plain folders (mount points are covered by the card image test).
#include "MediaFixture.h"

#include "platform/files/Volume.h"

namespace media_test {
namespace {

TEST_F(MediaTest, VolumeAnswersForAFolderWithAnEntryOnly)
{
    std::string root = Folder("card");
    EXPECT_FALSE(IsVolumePresent(root));
    Folder("card/.hidden");
    EXPECT_TRUE(IsVolumePresent(root));
    EXPECT_FALSE(IsVolumePresent(dir_ / "missing/"));
    EXPECT_FALSE(IsVolumePresent(dir_.Write("file", "x") + "/"));
    ASSERT_EQ(::symlink(root.c_str(), (dir_ / "link").c_str()), 0);
    EXPECT_TRUE(IsVolumePresent(dir_ / "link/")); // the configured root itself may be a link
    EXPECT_TRUE(IsVolumePresent("/proc/")); // a mount point
}

TEST_F(MediaTest, VolumeTakesKioskPaths)
{
    Photo(Folder("card") + "a.jpg");
    std::string kiosk = dir_.Path() + "\\card\\";
    EXPECT_TRUE(IsVolumePresent(kiosk));
}

} // namespace
} // namespace media_test

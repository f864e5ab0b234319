// A medium's file may have been swapped after the scan: it is reached only beneath the
// medium's root, never through a link, only as a regular file, and never waited on.
#include "platform/system/Errors.h"
#include "platform/files/MediumFile.h"
#include "platform/pictures/Picture.h"
#include "platform/pictures/qt/ThumbnailDecoder.h"

#include "TestPictures.h"
#include "support/CameraJpeg.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <future>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// What a card photo is swapped for after the scan; outside/ stands for the order root, with
// a previous customer's photo.
struct SwapCase {
    const char* Name;
    const char* Path; // below card/
    std::function<void(const TempDir&)> Make;
    bool Opens;
};

const SwapCase SwapCases[] = {
    {"RegularPhoto", "DCIM/a.jpg", [](const TempDir&) {}, true},
    {"NameNotUtf8", "DCIM/\xff\xfe.jpg",
     [](const TempDir& d) { fs::copy_file(d / "card/DCIM/a.jpg", d / "card/DCIM/\xff\xfe.jpg"); }, true},
    {"Fifo", "DCIM/a.jpg",
     [](const TempDir& d) {
         fs::remove(d / "card/DCIM/a.jpg");
         ASSERT_EQ(::mkfifo((d / "card/DCIM/a.jpg").c_str(), 0644), 0);
     },
     false},
    {"LinkToAnotherCustomersPhoto", "DCIM/a.jpg",
     [](const TempDir& d) {
         fs::remove(d / "card/DCIM/a.jpg");
         fs::create_symlink(d / "outside/prev.jpg", d / "card/DCIM/a.jpg");
     },
     false},
    {"RelativeLinkInsideTheCard", "DCIM/b.jpg",
     [](const TempDir& d) { fs::create_symlink("a.jpg", d / "card/DCIM/b.jpg"); }, false},
    {"FolderSwappedForALinkOutside", "DCIM/prev.jpg",
     [](const TempDir& d) {
         fs::remove_all(d / "card/DCIM");
         fs::create_directory_symlink(d / "outside", d / "card/DCIM");
     },
     false},
    {"DotDotOutOfTheCard", "DCIM/../../outside/prev.jpg", [](const TempDir&) {}, false},
    {"Folder", "DCIM", [](const TempDir&) {}, false},
};

class SwappedAfterScan : public testing::TestWithParam<std::tuple<SwapCase, TMediumFile::TResolve>> {
protected:
    void SetUp() override
    {
        Dir.Write("card/DCIM/a.jpg", CameraJpeg::Encode(TestPictures::Quadrants(320, 240)).toStdString());
        Dir.Write("outside/prev.jpg", CameraJpeg::Encode(TestPictures::Quadrants(320, 240)).toStdString());
        Watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        ASSERT_GE(Watch, 0);
        ASSERT_GE(::inotify_add_watch(Watch, (Dir / "outside").c_str(), IN_OPEN), 0);
        std::get<0>(GetParam()).Make(Dir);
    }
    void TearDown() override { ::close(Watch); }

    std::string Root() const { return Dir / "card"; }
    std::string File() const { return Dir / ("card/" + std::string(std::get<0>(GetParam()).Path)); }

    // Runs what, failing instead of hanging when it blocks; a FIFO it waits on is then opened
    // for writing so that it ends.
    template <typename F>
    auto Unblocked(F what)
    {
        auto done = std::async(std::launch::async, what);
        if (done.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
            ADD_FAILURE() << "the open blocked";
            ::close(::open(File().c_str(), O_WRONLY));
        }
        return done.get();
    }

    // True when anything in outside/ has been opened since the set-up.
    bool OutsideOpened() const
    {
        char events[4096];
        return ::read(Watch, events, sizeof events) > 0;
    }

    TempDir Dir;
    int Watch = -1;
};

std::string SwapName(const testing::TestParamInfo<SwappedAfterScan::ParamType>& p)
{
    return std::string(std::get<0>(p.param).Name) +
           (std::get<1>(p.param) == TMediumFile::TResolve::Kernel ? "_Kernel" : "_Walk");
}

} // namespace

INSTANTIATE_TEST_SUITE_P(Files, SwappedAfterScan,
                         testing::Combine(testing::ValuesIn(SwapCases),
                                          testing::Values(TMediumFile::TResolve::Kernel, TMediumFile::TResolve::Walk)),
                         SwapName);

TEST_P(SwappedAfterScan, IsOpenedOnlyAsTheScanWalkedIt)
{
    const bool opened = Unblocked([&] {
        try {
            return TMediumFile::Open(Root(), File(), std::get<1>(GetParam())).Size() > 0;
        } catch (const EFOpenError& e) {
            EXPECT_NE(std::string(e.what()).find(File()), std::string::npos) << e.what();
            return false;
        }
    });
    EXPECT_EQ(opened, std::get<0>(GetParam()).Opens);
    EXPECT_FALSE(OutsideOpened());
}

// The screens open the kernel's way.
class SwappedPicture : public SwappedAfterScan {};

INSTANTIATE_TEST_SUITE_P(Files, SwappedPicture,
                         testing::Combine(testing::ValuesIn(SwapCases), testing::Values(TMediumFile::TResolve::Kernel)),
                         SwapName);

TEST_P(SwappedPicture, CellAndEditorPictureOnlyFromTheCard)
{
    const bool opens = std::get<0>(GetParam()).Opens;
    ThumbnailDecoder::Options options;
    options.Root = Root();
    const QImage cell = Unblocked([&] { return ThumbnailDecoder::Decode(File(), {180, 120}, options); });
    EXPECT_EQ(cell.isNull(), !opens);
    if (opens) {
        EXPECT_EQ(TestPictures::Corners(cell), "RGBY");
    }

    TPicture picture;
    const bool loaded = Unblocked([&] {
        try {
            picture.LoadFromMedium(Root(), File());
            return true;
        } catch (const std::exception&) {
            return false;
        }
    });
    EXPECT_EQ(loaded, opens);
    EXPECT_EQ(picture.Empty(), !opens);
    EXPECT_FALSE(OutsideOpened());
}

TEST(KioskFile, FifoIsRefusedWithoutWaitingAndALinkIsTheConfigurationsToFollow)
{
    TempDir dir;
    ASSERT_EQ(::mkfifo((dir / "skin.jpg").c_str(), 0644), 0);
    auto open = std::async(std::launch::async, [&] {
        try {
            TMediumFile::OpenLocal(dir / "skin.jpg");
            return true;
        } catch (const EFOpenError&) {
            return false;
        }
    });
    ASSERT_EQ(open.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    EXPECT_FALSE(open.get());

    dir.Write("real.jpg", "bytes");
    fs::create_symlink(dir / "real.jpg", dir / "link.jpg");
    EXPECT_EQ(TMediumFile::OpenLocal(dir / "link.jpg").Size(), 5);
}

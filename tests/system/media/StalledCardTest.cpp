// A FUSE file system whose daemon stops answering (SIGSTOP), as a card reader that hangs or
// an order root on a stalled network file system: a real exFAT image through exfat-fuse.
// Every look at it, the kiosk's own photo reads and the start-up check included, ends in an
// error within the bound instead of waiting; a card that does not answer counts as pulled;
// once the daemon goes on, so does the kiosk. Needs root.
#include "core/Check.h"
#include "media/Disk.h"
#include "order/Korzina.h"
#include "platform/files/BoundedFiles.h"
#include "platform/files/Files.h"
#include "platform/files/MediumFile.h"
#include "platform/files/Paths.h"
#include "platform/pictures/Picture.h"
#include "platform/text/Regional.h"
#include "support/CameraJpeg.h"
#include "support/CardImage.h"
#include "support/FuseDaemon.h"
#include "support/TempDir.h"
#include "unit/media/MediaFixture.h"

#include <QImage>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <dirent.h>
#include <filesystem>
#include <fstream>
#include <thread>

namespace media_test {
namespace {

using Clock = std::chrono::steady_clock;

class StalledFuse : public MediaTest {
protected:
    void SetUp() override
    {
        MediaTest::SetUp();
        if (std::string why = CardImage::Missing(); !why.empty())
            GTEST_SKIP() << why;
        ASSERT_TRUE(card_.Make(dir_ / "card.img", 64LL << 20)) << "no loop device could be attached";
        // The drive root a folder in which the card's own folder appears, as an automounter
        // makes one: the card is there before anything of it has been asked of the daemon.
        Drive = Folder("drive");
        Mount = Folder("drive/card");
        ASSERT_TRUE(card_.Mount(Mount));
        ASSERT_TRUE(Daemon.Find(card_.Device())) << "no exfat-fuse process serves " << card_.Device();
        Regional().DecimalSeparator = '.';
    }
    void TearDown() override
    {
        Resume();
        BoundFilesUnder("");
        MediaTest::TearDown();
    }

    void Stop() { Daemon.Stop(); }
    void Resume() { Daemon.Resume(); }
    static bool OutageEnds() { return FuseDaemon::OutageEnds(); }
    // The error Op raises, "" when it raises none.
    template <class Op>
    static std::string ErrorOf(Op op)
    {
        try {
            op();
        } catch (const std::exception& e) {
            return e.what();
        }
        return {};
    }
    static std::string Jpeg()
    {
        QImage image(64, 48, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        return CameraJpeg::Encode(image).toStdString();
    }

    CardImage card_;
    std::string Drive;
    std::string Mount;
    FuseDaemon Daemon;
};

// The order root on the stopped daemon: the basket's reads and writes, the review's and the
// editor's read of an order photo and the start-up check each end with "does not answer";
// the journal tells of the outage once and of its end; afterwards the basket works on.
TEST_F(StalledFuse, OrderRootThatStopsAnsweringGivesErrorsAndWorksOnAfterwards)
{
    testing::internal::CaptureStderr();
    TKorzina basket;
    basket.SetRoot(Mount + "Orders");
    ASSERT_EQ(basket.CreateClientFolder(7), 7);
    const std::string bytes = Jpeg();
    const std::string copy = basket.AddItem("/card/IMG.jpg", 2, "10x15", 8,
                                            [&bytes](const std::string& path) { WriteFileAtomic(path, bytes); });
    dir_.Write("Config.ini", "[Korzina][Dir]\r\n\\drive\\card\\Orders\r\n");

    Stop();
    std::this_thread::sleep_for(std::chrono::milliseconds(1500)); // the kernel's cached answers expire
    TPicture picture;
    const std::string photo = ErrorOf([&] { picture.LoadFromFile(copy); });
    const std::string total = ErrorOf([&] { basket.Total(); });
    const std::string add = ErrorOf([&] { basket.AddItem("/card/IMG.jpg", 1, "15x21", 25); });
    EXPECT_NE(CurrentOutage(), 0u);
    const std::string before = GetCurrentDir();
    SetCurrentDir(dir_.Path());
    const std::vector<std::string> problems = CheckKiosk(dir_ / "Config.ini");
    SetCurrentDir(before);
    Resume();
    ASSERT_TRUE(OutageEnds());
    const std::string journal = testing::internal::GetCapturedStderr();

    for (const std::string* error : {&photo, &total, &add})
        EXPECT_NE(error->find("does not answer"), std::string::npos) << *error;
    EXPECT_NE(photo.find("1_2_10x15.jpg"), std::string::npos) << photo;
    const bool checkTold = std::any_of(problems.begin(), problems.end(), [](const std::string& p) {
        return p.find("[Korzina][Dir]") != std::string::npos && p.find("does not answer") != std::string::npos;
    });
    EXPECT_TRUE(checkTold) << ::testing::PrintToString(problems);
    EXPECT_NE(journal.find("gave no answer"), std::string::npos) << journal;
    EXPECT_NE(journal.find("answers again"), std::string::npos) << journal;
    EXPECT_EQ(basket.Total(), 16.0f);
    picture.LoadFromFile(copy);
    EXPECT_EQ(picture.Width(), 64);
}

// A card whose reader stops answering: opening a photo and reading it end with an error, and
// the poll takes the card for pulled; once the reader answers again the poll finds it anew.
TEST_F(StalledFuse, CardThatStopsAnsweringIsTakenForPulled)
{
    const std::string bytes = Jpeg();
    {
        std::ofstream(Mount + "IMG_0001.jpg", std::ios::binary) << bytes << std::string(400000, 'x');
    }
    TDisk& disk = NewDisk({Mount});
    disk.Poll();
    ASSERT_TRUE(disk.IsMounted());
    ASSERT_EQ(disk.LastIndex(), 0);
    const std::string file = disk.FileName(0);
    const TMediumFile opened = TMediumFile::Open(disk.MediumRoot(), file);

    Stop();
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    TPicture picture;
    const std::string load = ErrorOf([&] { picture.LoadFromMedium(disk.MediumRoot(), file); });
    char head[16];
    const std::int64_t read = opened.ReadAt(head, sizeof head, 100000);
    disk.Poll();
    const bool pulled = !disk.IsMounted();
    Resume();
    ASSERT_TRUE(OutageEnds());

    EXPECT_NE(load.find("does not answer"), std::string::npos) << load;
    EXPECT_EQ(read, -1);
    EXPECT_TRUE(pulled);
    disk.Poll();
    EXPECT_TRUE(disk.IsMounted());
    picture.LoadFromMedium(disk.MediumRoot(), disk.FileName(0));
    EXPECT_EQ(picture.Width(), 64);
}

// A card whose reader stops answering during its first walk: the poll gives up on the walk and
// takes the card for pulled, the journal names the drive root once, and while the walk hangs
// the next poll is refused at once. The walk left behind writes only into what it owns: the
// catalogue it was to fill goes before the reader answers. Then the walk ends by itself and a
// poll finds the card as a new one.
TEST_F(StalledFuse, CardThatStopsAnsweringDuringItsFirstWalkIsTakenForPulled)
{
    ASSERT_TRUE(std::filesystem::create_directory(Mount + "DCIM"));
    {
        std::ofstream(Mount + "DCIM/IMG_0001.jpg", std::ios::binary) << Jpeg() << std::string(400000, 'x');
    }
    Daemon.StopAtMost(std::chrono::seconds(30));
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    testing::internal::CaptureStderr();
    TDisk& disk = NewDisk({Drive});
    disk.Poll();
    const bool pulled = !disk.IsMounted() && disk.FileName(0).empty();
    disk.Poll();
    const bool stillPulled = !disk.IsMounted();
    disk_.reset();
    const std::string journal = testing::internal::GetCapturedStderr();
    const bool waited = Daemon.WentOnByItself();
    Resume();
    ASSERT_FALSE(waited) << "the poll waited for the card's reader";
    ASSERT_TRUE(OutageEnds());

    EXPECT_TRUE(pulled);
    EXPECT_TRUE(stillPulled);
    const std::string told = Drive.substr(0, Drive.size() - 1) + "\" gave no answer";
    EXPECT_NE(journal.find(told), std::string::npos) << journal;
    EXPECT_EQ(journal.find(told), journal.rfind(told)) << journal;
    TDisk& again = NewDisk({Drive});
    again.Poll();
    ASSERT_TRUE(again.IsMounted());
    EXPECT_EQ(Catalogue(again), Names{Drive + "card\\DCIM\\IMG_0001.jpg"});
}

} // namespace
} // namespace media_test

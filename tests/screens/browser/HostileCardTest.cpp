// The browser on a stranger's card: files swapped after the scan leave their cells empty
// without blocking, a name that is not UTF-8 shows, and pulling the card while a page
// decodes stops the page at once.
#include "BrowserVisit.h"

#include "support/HostileJpeg.h"

#include "platform/files/Paths.h"
#include "platform/pictures/qt/DecoderPool.h"
#include "platform/pictures/qt/PictureImpl.h"

#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <thread>

namespace {

class HostileCard : public BrowserVisit {
protected:
    // "k:caption" of every cell that shows a photo, in cell order.
    std::string ShownCells() const
    {
        std::string shown;
        for (std::size_t k = 0; k < Form1->Grid.Cells.size(); ++k)
            if (TGrid::PhotoShown(*Form1->Grid.Cells[k]) && Form1->Grid.Cells[k]->Visible())
                shown += std::to_string(k) + ":" + Form1->Grid.Captions[k]->Caption() + " ";
        return shown;
    }
};

} // namespace

TEST_F(HostileCard, PhotosSwappedAfterTheScanLeaveTheirCellsEmpty)
{
    WritePhotos(4);
    UpToClientScreen();
    const std::string previous = Folder.Dir.Write("Orders/41/1_1_10x15.jpg", Photo().toStdString());
    const std::string card = Folder / "card/DCIM/";
    std::filesystem::remove(card + "p01.jpg");
    ASSERT_EQ(::mkfifo((card + "p01.jpg").c_str(), 0644), 0);
    std::filesystem::remove(card + "p02.jpg");
    std::filesystem::create_symlink(previous, card + "p02.jpg");
    std::filesystem::remove(card + "p03.jpg");
    std::filesystem::create_symlink("p00.jpg", card + "p03.jpg");

    Type("77K");
    EXPECT_TRUE(OnTop(Form1));
    // The catalogue is in the card's listing order: only p00.jpg shows, wherever it is.
    EXPECT_EQ(ShownCells().substr(1), ":p00.jpg ");
}

TEST_F(HostileCard, NameThatIsNotUtf8IsShown)
{
    WriteCardFile("DCIM/\xff\xfe.jpg", Photo());
    UpToBrowser();
    ASSERT_EQ(Disk->LastIndex(), 0);
    EXPECT_EQ(ShownCells(), "0:\xff\xfe.jpg ");
}

TEST_F(HostileCard, PullingTheCardStopsThePageDecodesInFlightIncluded)
{
    WritePhotos(1);
    // A progression of 8000 x 8000 whose last scan comes a hundred times: decoding it takes
    // seconds, more than the decoder's own limit allows.
    QImage grey(8000, 8000, QImage::Format_Grayscale8);
    grey.fill(128);
    for (int y = 0; y < grey.height(); y += 3)
        std::fill_n(grey.scanLine(y), grey.width(), uchar(y % 251));
    const QByteArray slow = HostileJpeg::WithLastScanRepeated(HostileJpeg::Progressive(grey), 90);
    WriteCardFile("DCIM/p01.jpg", slow);
    UpToClientScreen();

    // The card goes once the slow photo's decode has opened it.
    const int watch = ::inotify_init1(IN_CLOEXEC);
    ASSERT_GE(::inotify_add_watch(watch, (Folder / "card/DCIM/p01.jpg").c_str(), IN_OPEN), 0);
    std::chrono::steady_clock::time_point pulled;
    std::thread puller([&] {
        char events[4096];
        if (::read(watch, events, sizeof events) > 0) {
            pulled = std::chrono::steady_clock::now();
            std::filesystem::rename(Folder / "card", Folder / "pulled");
        }
    });
    Type("77K");
    const auto back = std::chrono::steady_clock::now();
    ::close(watch);
    puller.join();

    EXPECT_FALSE(TGrid::PhotoShown(*Form1->Grid.Cells[1])) << "the slow photo was not decoded to its end";
    EXPECT_LT(back - pulled, std::chrono::seconds(1)) << "the page stopped at the pull";
    Orvanta->FTimer->Tick();
    EXPECT_FALSE(OnTop(Form1));
}

TEST_F(HostileCard, CellShowsThePhotoItselfNotAStalePreviewAndAPhotoMissingOnlyItsEndMarker)
{
    // Retouched after shooting: the photo is red, the preview the camera embedded is green.
    QImage red(800, 600, QImage::Format_RGB32);
    red.fill(Qt::red);
    QImage green(640, 480, QImage::Format_RGB32);
    green.fill(Qt::green);
    CameraJpeg::Exif exif;
    exif.Thumbnail = CameraJpeg::Encode(green, 80);
    WriteCardFile("DCIM/stale.jpg", CameraJpeg::WithExif(CameraJpeg::Encode(red), exif));
    WriteCardFile("DCIM/noend.jpg", CameraJpeg::Make(red, 1, {160, 120}).chopped(2));
    UpToBrowser();
    ASSERT_EQ(Disk->LastIndex(), 1);
    for (std::size_t k = 0; k < 2; ++k) {
        const TImage& cell = *Form1->Grid.Cells[k];
        ASSERT_TRUE(TGrid::PhotoShown(cell)) << Form1->Grid.Captions[k]->Caption();
        const QImage shown = cell.Picture().Internal().Render(QSize(cell.Picture().Width(), cell.Picture().Height()), false);
        const QRgb middle = shown.pixel(shown.width() / 2, shown.height() / 2);
        EXPECT_GT(qRed(middle), 200) << Form1->Grid.Captions[k]->Caption();
        EXPECT_LT(qGreen(middle), 60) << Form1->Grid.Captions[k]->Caption();
    }
}

namespace {

// The peak resident memory since the last reset, and the reset.
std::int64_t PeakResidentBytes()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stoll(line.substr(6)) * 1024;
    return -1;
}

void ResetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

} // namespace

TEST_F(HostileCard, PageOfTwentyProgressiveCameraPhotosCompletesWithinTheDecodingBudget)
{
    // 12 megapixels each: a progressive decode holds two bytes per pixel and component.
    QImage scene(4000, 3000, QImage::Format_RGB32);
    for (int y = 0; y < scene.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(scene.scanLine(y));
        for (int x = 0; x < scene.width(); ++x)
            line[x] = qRgb((x * 7 + y) & 0xFF, (y * 5) & 0xFF, (x ^ y) & 0xFF);
    }
    const QByteArray photo = HostileJpeg::Progressive(scene);
    for (int k = 0; k < 20; ++k)
        WriteCardFile("DCIM/p" + std::to_string(100 + k).substr(1) + ".jpg", photo);
    UpToClientScreen();
    ResetPeak();
    const std::int64_t before = PeakResidentBytes();
    Type("77K");
    EXPECT_EQ(std::count_if(Form1->Grid.Cells.begin(), Form1->Grid.Cells.end(),
                            [](const auto& cell) { return TGrid::PhotoShown(*cell); }),
              20);
    // Within the decoding budget, what the page holds beside it included.
    EXPECT_LT(PeakResidentBytes() - before, std::int64_t(512) << 20) << "peak grew by " << (PeakResidentBytes() - before) / (1 << 20) << " MiB";
}

namespace {

// The largest peak resident memory of any decoder process.
std::int64_t DecodersPeakBytes()
{
    std::int64_t peak = 0;
    for (pid_t pid : DecoderPool::Instance().Pids()) {
        std::ifstream status("/proc/" + std::to_string(pid) + "/status");
        std::string line;
        while (std::getline(status, line))
            if (line.rfind("VmHWM:", 0) == 0)
                peak = std::max<std::int64_t>(peak, std::stoll(line.substr(6)) * 1024);
    }
    return peak;
}

} // namespace

TEST_F(HostileCard, PhotosOfThousandsOfExifSegmentsShowKeepingOnlyTheFirst)
{
    // 1500 segments of 64 KB: 98 MB in every file, which a decoder keeping them all would hold.
    const QByteArray photo = HostileJpeg::WithApp1Segments(Photo(), 1500);
    for (int k = 0; k < 4; ++k)
        WriteCardFile("DCIM/p0" + std::to_string(k) + ".jpg", photo);
    UpToBrowser();
    EXPECT_EQ(std::count_if(Form1->Grid.Cells.begin(), Form1->Grid.Cells.end(),
                            [](const auto& cell) { return TGrid::PhotoShown(*cell); }),
              4);
    EXPECT_LT(DecodersPeakBytes(), std::int64_t(80) << 20) << DecodersPeakBytes() / (1 << 20) << " MiB";
}

// Picture files that claim more than they hold, end early, or carry palettes and key
// colours: each is refused, shown whole, or shown in its own colours, in the cell and in the
// picture the editor and skin draw alike.
#include "platform/pictures/Picture.h"
#include "platform/pictures/qt/PictureImpl.h"
#include "platform/pictures/qt/ThumbnailDecoder.h"

#include "TestPictures.h"
#include "support/CameraJpeg.h"
#include "support/HostileJpeg.h"
#include "support/TempDir.h"

#include <QBuffer>
#include <QColor>

#include <gtest/gtest.h>

#include <fstream>
#include <functional>

namespace {

std::int64_t ResidentBytes()
{
    std::ifstream statm("/proc/self/statm");
    std::int64_t size = 0, resident = 0;
    statm >> size >> resident;
    return resident * ::sysconf(_SC_PAGESIZE);
}

QByteArray Encoded(const QImage& image, const char* format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

QImage Cell(const std::string& file, QSize cell = {180, 120})
{
    ThumbnailDecoder::Options options; // the photo itself, never an embedded preview
    return ThumbnailDecoder::Decode(file, cell, options);
}

// The picture as a box of the given size draws it, with the key colour asked for.
QImage Drawn(const std::string& file, QSize box, bool key = false)
{
    TPicture picture;
    picture.LoadFromFile(file);
    return picture.Internal().Render(box, key);
}

struct JpegCase {
    const char* Name;
    std::function<QByteArray()> Bytes;
    bool Shown;
};

QByteArray Baseline() { return CameraJpeg::Encode(TestPictures::Quadrants(640, 480)); }
QByteArray Progressive() { return HostileJpeg::Progressive(TestPictures::Quadrants(640, 480)); }

const JpegCase JpegCases[] = {
    {"Baseline", Baseline, true},
    {"Progressive", Progressive, true},
    {"BaselineWithoutItsEndMarker", [] { return Baseline().chopped(2); }, true},
    {"ProgressiveWithoutItsEndMarker", [] { return Progressive().chopped(2); }, true},
    {"BaselineCutShort", [] { return Baseline().left(Baseline().size() * 2 / 3); }, false},
    {"ProgressiveCutBetweenScans",
     [] {
         const QByteArray p = Progressive();
         return p.left(p.lastIndexOf(QByteArray("\xFF\xDA", 2)));
     },
     false},
    // A frame of 46000 x 46000 in 2 kB: its coefficients alone would take gigabytes.
    {"ProgressiveMemoryBomb", [] { return HostileJpeg::WithFrameSize(HostileJpeg::Progressive(QImage(16, 16, QImage::Format_RGB32)), 46000, 46000); }, false},
    // Thousands of scans, each of which walks the whole frame.
    {"ProgressiveScanBomb", [] { return HostileJpeg::WithLastScanRepeated(Progressive(), 2000); }, false},
    // A header that reads, pixels that cannot: the preview in front must not stand in.
    {"HugeBaselineWithAPreview",
     [] { return HostileJpeg::WithFrameSize(CameraJpeg::Make(TestPictures::Quadrants(800, 600), 1, {160, 120}), 65500, 65500); },
     false},
};

class Jpeg : public testing::TestWithParam<JpegCase> {
protected:
    TempDir Dir;
};

} // namespace

INSTANTIATE_TEST_SUITE_P(Files, Jpeg, testing::ValuesIn(JpegCases),
                         [](const testing::TestParamInfo<JpegCase>& p) { return p.param.Name; });

TEST_P(Jpeg, ShownWholeOrNotAtAllWithinBoundedMemory)
{
    const QByteArray bytes = GetParam().Bytes();
    ASSERT_FALSE(bytes.isEmpty());
    const std::string file = Dir.Write("photo.jpg", bytes.toStdString());
    const std::int64_t before = ResidentBytes();

    const QImage cell = Cell(file);
    EXPECT_EQ(cell.isNull(), !GetParam().Shown);
    if (GetParam().Shown) {
        EXPECT_EQ(TestPictures::Corners(cell), "RGBY");
    }

    // As the editor draws it in its 600 px box.
    QImage box;
    try {
        box = Drawn(file, {600, 450});
    } catch (const std::exception&) {
    }
    EXPECT_EQ(box.isNull(), !GetParam().Shown);
    if (GetParam().Shown) {
        EXPECT_EQ(TestPictures::Corners(box), "RGBY");
    }
    EXPECT_LT(ResidentBytes() - before, std::int64_t(600) << 20);
}

TEST(ScanBomb, IsMadeOfScansTheDecoderWouldOtherwiseRead)
{
    // The fixture itself: a real progression followed by its last scan again and again.
    const QByteArray bomb = HostileJpeg::WithLastScanRepeated(Progressive(), 2000);
    EXPECT_GT(HostileJpeg::Scans(bomb), 2000);
    EXPECT_LT(HostileJpeg::Scans(Progressive()), 20);
}

// --- palettes and key colours -----------------------------------------------------------------

namespace {

const QRgb Pink = qRgb(255, 105, 180);

QImage Palette(QImage::Format format, int width, int height)
{
    QImage image(width, height, format);
    image.setColorTable({Pink, qRgb(0, 0, 0)});
    image.fill(0);
    return image;
}

struct PaletteCase {
    const char* Name;
    QImage::Format Format;
    const char* Extension;
};

const PaletteCase PaletteCases[] = {
    {"OneBitPng", QImage::Format_Mono, "png"},
    {"OneBitBmp", QImage::Format_Mono, "bmp"},
    {"EightBitPng", QImage::Format_Indexed8, "png"},
    {"EightBitBmp", QImage::Format_Indexed8, "bmp"},
};

class PalettePicture : public testing::TestWithParam<PaletteCase> {
protected:
    TempDir Dir;
};

bool AllPink(const QImage& image)
{
    for (int y = 0; y < image.height(); y += 7)
        for (int x = 0; x < image.width(); x += 7)
            if (qAbs(qRed(image.pixel(x, y)) - 255) > 2 || qAbs(qGreen(image.pixel(x, y)) - 105) > 2 ||
                qAbs(qBlue(image.pixel(x, y)) - 180) > 2)
                return false;
    return true;
}

} // namespace

INSTANTIATE_TEST_SUITE_P(Files, PalettePicture, testing::ValuesIn(PaletteCases),
                         [](const testing::TestParamInfo<PaletteCase>& p) { return p.param.Name; });

TEST_P(PalettePicture, KeepsItsColourWhenScaled)
{
    const std::string file = Dir.Write(std::string("pink.") + GetParam().Extension,
                                       Encoded(Palette(GetParam().Format, 1600, 1200), GetParam().Extension).toStdString());
    const QImage cell = Cell(file);
    ASSERT_EQ(cell.size(), QSize(160, 120));
    EXPECT_TRUE(AllPink(cell));
    const QImage box = Drawn(file, {600, 450});
    ASSERT_EQ(box.size(), QSize(600, 450));
    EXPECT_TRUE(AllPink(box));
}

namespace {

// A white board with black marks and a white bottom-left corner.
QImage Board()
{
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(Qt::white);
    for (int x = 8; x < 56; x += 4)
        image.setPixel(x, 20, qRgb(0, 0, 0));
    return image;
}

int TransparentPixels(const QImage& image)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += qAlpha(image.pixel(x, y)) == 0 ? 1 : 0;
    return n;
}

struct KeyCase {
    const char* Extension;
    bool Keyed;
};

class KeyColour : public testing::TestWithParam<KeyCase> {
protected:
    TempDir Dir;
};

} // namespace

INSTANTIATE_TEST_SUITE_P(Formats, KeyColour,
                         testing::Values(KeyCase{"bmp", true}, KeyCase{"jpg", false}, KeyCase{"png", false}),
                         [](const testing::TestParamInfo<KeyCase>& p) { return std::string(p.param.Extension); });

TEST_P(KeyColour, BottomLeftColourIsTransparentOnlyInABitmap)
{
    const std::string ext = GetParam().Extension;
    const std::string file = Dir.Write("board." + ext, Encoded(Board(), ext.c_str()).toStdString());
    const QImage keyed = Drawn(file, {64, 48}, true);
    ASSERT_EQ(keyed.size(), QSize(64, 48));
    if (GetParam().Keyed) {
        EXPECT_GT(TransparentPixels(keyed), 64 * 48 / 2);
        EXPECT_EQ(qAlpha(keyed.pixel(8, 20)), 255) << "the marks stay";
    } else {
        EXPECT_EQ(TransparentPixels(keyed), 0);
    }
}

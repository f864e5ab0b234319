// Decoding a cell in a decoder process: the photo itself at the cell's size, never the Exif
// preview a camera embedded, the orientation tag applied, and damaged files refused.
#include "platform/pictures/qt/ThumbnailDecoder.h"

#include "TestPictures.h"
#include "support/CameraJpeg.h"
#include "support/TempDir.h"
#include "support/CaseName.h"

#include <gtest/gtest.h>

namespace {

class Decoder : public testing::Test {
protected:
    QString Write(const std::string& name, const QByteArray& bytes)
    {
        return QString::fromStdString(Dir.Write(name, bytes.toStdString()));
    }

    QImage Decode(const QString& file, QSize cell)
    {
        return ThumbnailDecoder::Decode(file, cell);
    }

    TempDir Dir;
};

} // namespace

struct FitCase {
    QSize Picture, Cell, Drawn;
};

class FitSize : public testing::TestWithParam<FitCase> {};

INSTANTIATE_TEST_SUITE_P(Boxes, FitSize, testing::Values(
    FitCase{{4000, 3000}, {180, 120}, {160, 120}},
    FitCase{{3000, 4000}, {180, 120}, {90, 120}},
    FitCase{{6000, 1000}, {180, 120}, {180, 30}},
    FitCase{{100, 50}, {180, 120}, {100, 50}},   // smaller: its own size
    FitCase{{180, 120}, {180, 120}, {180, 120}},
    FitCase{{181, 10}, {180, 120}, {180, 9}},
    FitCase{{10000, 1}, {180, 120}, {180, 1}}),
                         [](const auto& c) { return CaseName(std::to_string(c.param.Picture.width()) + "x" + std::to_string(c.param.Picture.height()) + "_in_" + std::to_string(c.param.Cell.width()) + "x" + std::to_string(c.param.Cell.height())); });  // never thinner than a pixel

TEST_P(FitSize, ShrinksLargerPicturesAndKeepsSmallerOnes)
{
    EXPECT_EQ(ThumbnailDecoder::FitSize(GetParam().Picture, GetParam().Cell), GetParam().Drawn);
}

TEST_F(Decoder, ShowsThePhotoNotThePreviewEvenWhenThePreviewCoversTheCell)
{
    // The preview is green, the photo's quadrants are not.
    QImage green(160, 120, QImage::Format_RGB32);
    green.fill(Qt::green);
    CameraJpeg::Exif exif;
    exif.Thumbnail = CameraJpeg::Encode(green, 80);
    QString file = Write("camera.jpg", CameraJpeg::WithExif(CameraJpeg::Encode(TestPictures::Quadrants(1600, 1200)), exif));
    QImage image = Decode(file, {180, 120});
    EXPECT_EQ(image.size(), QSize(160, 120));
    EXPECT_EQ(TestPictures::Corners(image), "RGBY");
}

TEST_F(Decoder, DecodesThePhotoWhenTheThumbnailIsSmallerThanTheCell)
{
    QString file = Write("camera.jpg", CameraJpeg::Make(TestPictures::Quadrants(1600, 1200), 1, {160, 120}));
    QImage image = Decode(file, {400, 400});
    EXPECT_EQ(image.size(), QSize(400, 300));
}

TEST_F(Decoder, IgnoresAThumbnailOfAnotherShape)
{
    // A 4:3 thumbnail with bars around a 2:1 photo would show the bars.
    QString file = Write("wide.jpg", CameraJpeg::Make(TestPictures::Quadrants(1600, 800), 1, {160, 120}));
    QImage image = Decode(file, {160, 120});
    EXPECT_EQ(image.size(), QSize(160, 80));
}

TEST_F(Decoder, AHostileThumbnailOffsetStillShowsThePhoto)
{
    CameraJpeg::Exif exif;
    exif.Thumbnail = CameraJpeg::Encode(TestPictures::Quadrants(160, 120));
    exif.ThumbOffset = 0xFFFFFF00u;
    QString file = Write("hostile.jpg", CameraJpeg::WithExif(CameraJpeg::Encode(TestPictures::Quadrants(800, 600)), exif));
    EXPECT_EQ(Decode(file, {180, 120}).size(), QSize(160, 120));
}

TEST_F(Decoder, PictureSmallerThanTheCellKeepsItsSize)
{
    QImage small = TestPictures::Quadrants(60, 40);
    ASSERT_TRUE(small.save(QString::fromStdString(Dir / "small.png")));
    EXPECT_EQ(Decode(QString::fromStdString(Dir / "small.png"), {180, 120}).size(), QSize(60, 40));
}

struct BrokenCase {
    const char* Name;
    std::function<QByteArray()> Bytes;
    const char* Extension;
};

class BrokenFile : public Decoder, public testing::WithParamInterface<BrokenCase> {};

QByteArray CameraFile()
{
    return CameraJpeg::Make(TestPictures::Quadrants(800, 600), 1, {160, 120});
}

const BrokenCase BrokenCases[] = {
    BrokenCase{"Garbage", [] { return QByteArray(3000, 'g'); }, "jpg"},
    BrokenCase{"Empty", [] { return QByteArray(); }, "jpg"},
    // The head with its thumbnail is whole; the photo after it is not.
    BrokenCase{"TruncatedCameraJpeg", [] { return CameraFile().chopped(CameraFile().size() / 3); }, "jpg"},
    BrokenCase{"TruncatedInTheHeader", [] { return CameraFile().left(300); }, "jpg"},
    BrokenCase{"UnknownExtension", [] { return CameraFile(); }, "xyz"},
    BrokenCase{"NoExtension", [] { return CameraFile(); }, ""},
    BrokenCase{"PngUnderAJpegName", [] {
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        TestPictures::Quadrants(80, 60).save(&buffer, "png");
        return png;
    }, "jpg"}};

std::string BrokenName(const testing::TestParamInfo<BrokenCase>& param)
{
    return param.param.Name;
}

INSTANTIATE_TEST_SUITE_P(Files, BrokenFile, testing::ValuesIn(BrokenCases), BrokenName);

TEST_P(BrokenFile, GivesNoPicture)
{
    std::string name = std::string("photo") + (*GetParam().Extension ? "." : "") + GetParam().Extension;
    EXPECT_TRUE(Decode(Write(name, GetParam().Bytes()), {180, 120}).isNull());
}

TEST_F(Decoder, MissingFileGivesNoPicture)
{
    EXPECT_TRUE(Decode(QString::fromStdString(Dir / "gone.jpg"), {180, 120}).isNull());
}

// Every cell size stands the photo up the same way.
class Orientation : public Decoder, public testing::WithParamInterface<int> {};

INSTANTIATE_TEST_SUITE_P(Tags, Orientation, testing::Range(1, 9),
                         [](const testing::TestParamInfo<int>& p) { return "Tag" + std::to_string(p.param); });

TEST_P(Orientation, SmallAndLargeCellsAgree)
{
    const int tag = GetParam();
    QString file = Write("turned.jpg", CameraJpeg::Make(TestPictures::Quadrants(800, 600), tag, {160, 120}));
    QImage fromThumb = Decode(file, {160, 160});
    QImage fromPhoto = Decode(file, {400, 400});
    QSize upright = tag >= 5 ? QSize(120, 160) : QSize(160, 120);
    EXPECT_EQ(fromThumb.size(), upright);
    EXPECT_EQ(fromPhoto.size(), upright * 2.5);
    EXPECT_EQ(TestPictures::Corners(fromThumb), TestPictures::Corners(fromPhoto));
    EXPECT_EQ(TestPictures::Corners(fromThumb), TestPictures::Corners(ThumbnailDecoder::Orient(TestPictures::Quadrants(8, 6), tag)));
}

TEST(OrientTable, TurnsAsTheTagSays)
{
    // Stored RGBY (top-left, top-right, bottom-left, bottom-right).
    const char* upright[9] = {"", "RGBY", "GRYB", "YBGR", "BYRG", "RBGY", "BRYG", "YGBR", "GYRB"};
    for (int tag = 1; tag <= 8; ++tag)
        EXPECT_EQ(TestPictures::Corners(ThumbnailDecoder::Orient(TestPictures::Quadrants(8, 6), tag)), upright[tag]) << tag;
}

// Every format the toolkit can write here is read back in a decoder process, behind its
// system-call filter: a reader that needed a call the filter refuses would leave it empty.
class WrittenFormat : public Decoder, public testing::WithParamInterface<const char*> {};

INSTANTIATE_TEST_SUITE_P(Formats, WrittenFormat, testing::Values("png", "bmp", "tiff", "webp", "ppm", "ico"),
                         [](const testing::TestParamInfo<const char*>& c) { return std::string(c.param); });

TEST_P(WrittenFormat, DecodesInTheSandbox)
{
    const QString file = QString::fromStdString(Dir / (std::string("picture.") + GetParam()));
    if (!TestPictures::Quadrants(64, 48).save(file, GetParam()))
        GTEST_SKIP() << "no writer for " << GetParam();
    const QImage image = Decode(file, {180, 120});
    EXPECT_EQ(image.size(), QSize(64, 48));
    EXPECT_EQ(TestPictures::Corners(image), "RGBY");
}

// HEIF photos as the kiosk reads them: upright whatever the file's turn and mirror, 10-bit
// pictures in their colours, transparency kept, the embedded thumbnail where it covers the
// cell, damaged and oversized files refused before decoding, and the JPEG copy.
#include "platform/system/Errors.h"
#include "platform/pictures/Picture.h"
#include "platform/pictures/qt/ThumbnailDecoder.h"

#include "TestPictures.h"
#include "support/HeifFiles.h"
#include "support/TempDir.h"

#include <QBuffer>
#include <QImageReader>
#include <QPainter>
#include <QRandomGenerator>

#include <libheif/heif.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <ostream>

using Codec = HeifWriter::Codec;

namespace {

std::string ExtensionOf(Codec codec) { return codec == Codec::Hevc ? "heic" : "avif"; }

QImage Solid(QSize size, QColor colour)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

// A button as a skin has them: its left half transparent, its right half red.
std::string HalfRedButton()
{
    QImage picture(64, 32, QImage::Format_ARGB32);
    picture.fill(Qt::transparent);
    QPainter(&picture).fillRect(32, 0, 32, 32, Qt::red);
    HeifWriter::Picture heif;
    heif.Stored = picture;
    return HeifWriter::Encode(heif).toStdString();
}

// Within a lossy codec's error of the colour asked for.
void ExpectColour(QRgb seen, QColor wanted)
{
    EXPECT_NEAR(qRed(seen), wanted.red(), 10);
    EXPECT_NEAR(qGreen(seen), wanted.green(), 10);
    EXPECT_NEAR(qBlue(seen), wanted.blue(), 10);
}

class HeifPictures : public testing::Test {
protected:
    std::string Write(const std::string& name, const std::string& bytes) { return Dir.Write(name, bytes); }
    static QString Q(const std::string& path) { return QString::fromStdString(path); }

    TempDir Dir;
};

// The decoder's allocation limit lowered for one test.
class AllocationLimit {
public:
    explicit AllocationLimit(int megabytes) : Old(QImageReader::allocationLimit())
    {
        QImageReader::setAllocationLimit(megabytes);
    }
    ~AllocationLimit() { QImageReader::setAllocationLimit(Old); }

private:
    int Old;
};

} // namespace

// --- turned and mirrored photos ----------------------------------------------------------------

struct OrientationCase {
    Codec Compression;
    int Tag;
};

void PrintTo(const OrientationCase& c, std::ostream* out)
{
    *out << ExtensionOf(c.Compression) << " tag " << c.Tag;
}

class Orientation : public HeifPictures, public testing::WithParamInterface<OrientationCase> {};

std::vector<OrientationCase> EveryTagOfEveryCodec()
{
    std::vector<OrientationCase> cases;
    for (Codec codec : {Codec::Hevc, Codec::Av1})
        for (int tag = 1; tag <= 8; ++tag)
            cases.push_back({codec, tag});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Tags, Orientation, testing::ValuesIn(EveryTagOfEveryCodec()),
                         [](const testing::TestParamInfo<OrientationCase>& p) {
                             return ExtensionOf(p.param.Compression) + "Tag" + std::to_string(p.param.Tag);
                         });

TEST_P(Orientation, CellAndPictureStandUpright)
{
    const std::string file = Write("photo." + ExtensionOf(GetParam().Compression),
                                   HeifFiles::Photo(TestPictures::Quadrants(96, 64), GetParam().Compression, GetParam().Tag));

    const QImage cell = ThumbnailDecoder::Decode(Q(file), {48, 48});
    EXPECT_EQ(cell.size(), QSize(48, 32));
    EXPECT_EQ(TestPictures::Corners(cell), "RGBY");

    TPicture picture;
    picture.LoadFromFile(file);
    EXPECT_EQ(picture.Width(), 96);
    EXPECT_EQ(picture.Height(), 64);
    QImageReader reader(Q(file));
    reader.setAutoTransform(true);
    const QImage whole = reader.read();
    EXPECT_EQ(whole.size(), QSize(96, 64));
    EXPECT_EQ(TestPictures::Corners(whole), "RGBY");
}

// --- depth, transparency, size --------------------------------------------------------------------

// Ten bits a sample read as eight would show noise or black; the photo's colour must come out.
TEST_F(HeifPictures, TenBitPhotoShowsItsColour)
{
    const QColor orange(230, 120, 40);
    const std::string file = Write("deep.heic", HeifFiles::Photo(Solid({64, 48}, orange), Codec::Hevc, 1, 10));
    {
        heif_context* context = heif_context_alloc();
        ASSERT_EQ(heif_context_read_from_file(context, file.c_str(), nullptr).code, heif_error_Ok);
        heif_image_handle* handle = nullptr;
        ASSERT_EQ(heif_context_get_primary_image_handle(context, &handle).code, heif_error_Ok);
        EXPECT_EQ(heif_image_handle_get_luma_bits_per_pixel(handle), 10);
        heif_image_handle_release(handle);
        heif_context_free(context);
    }

    const QImage cell = ThumbnailDecoder::Decode(Q(file), {32, 32});
    ASSERT_EQ(cell.size(), QSize(32, 24));
    ExpectColour(cell.pixel(16, 12), orange);
    const QImage whole = QImageReader(Q(file)).read();
    ASSERT_FALSE(whole.isNull());
    ExpectColour(whole.pixel(5, 5), orange);
    ExpectColour(whole.pixel(60, 44), orange);
}

TEST_F(HeifPictures, TransparencyIsKept)
{
    const std::string file = Write("button.heic", HalfRedButton());

    const QImage cell = ThumbnailDecoder::Decode(Q(file), {64, 64});
    ASSERT_TRUE(cell.hasAlphaChannel());
    EXPECT_LT(qAlpha(cell.pixel(8, 16)), 20);
    EXPECT_GT(qAlpha(cell.pixel(56, 16)), 235);
    EXPECT_EQ(TestPictures::Colour(cell.pixel(56, 16)), 'R');
}

TEST_F(HeifPictures, LargePhotoDecodesAtTheCellSize)
{
    const std::string file = Write("big.heic", HeifFiles::Photo(TestPictures::Quadrants(1200, 800), Codec::Hevc, 6));
    const QImage cell = ThumbnailDecoder::Decode(Q(file), {180, 120});
    EXPECT_EQ(cell.size(), QSize(180, 120));
    EXPECT_EQ(TestPictures::Corners(cell), "RGBY");
}

// A file may hold more images than the photo (a burst, a depth map): the one marked primary
// is the photo, wherever it is stored.
TEST_F(HeifPictures, PrimaryImageIsShownNotTheFirstStored)
{
    HeifWriter::Picture heif;
    heif.Other = Solid({64, 48}, Qt::green);
    heif.Stored = Solid({96, 64}, Qt::red);
    const std::string file = Write("burst.heic", HeifWriter::Encode(heif).toStdString());

    const QImage cell = ThumbnailDecoder::Decode(Q(file), {48, 48});
    ASSERT_EQ(cell.size(), QSize(48, 32));
    EXPECT_EQ(TestPictures::Colour(cell.pixel(24, 16)), 'R');
    TPicture picture;
    picture.LoadFromFile(file);
    EXPECT_EQ(picture.Width(), 96);
    const QImage whole = QImageReader(Q(file)).read();
    ASSERT_EQ(whole.size(), QSize(96, 64));
    EXPECT_EQ(TestPictures::Colour(whole.pixel(48, 32)), 'R');
}

// --- the embedded thumbnail ---------------------------------------------------------------------

struct ThumbnailCase {
    const char* Name;
    QSize Thumbnail;
    QSize Cell;
};

void PrintTo(const ThumbnailCase& c, std::ostream* out) { *out << c.Name; }

class EmbeddedThumbnail : public HeifPictures, public testing::WithParamInterface<ThumbnailCase> {};

INSTANTIATE_TEST_SUITE_P(Cells, EmbeddedThumbnail,
                         testing::Values(ThumbnailCase{"CoversTheCell", {240, 160}, {180, 120}},
                                         ThumbnailCase{"SmallerThanTheCell", {120, 80}, {180, 120}},
                                         ThumbnailCase{"OfAnotherShape", {160, 160}, {100, 100}}),
                         [](const testing::TestParamInfo<ThumbnailCase>& p) { return p.param.Name; });

// The thumbnail is drawn in another colour than the photo, so the cell tells which was read:
// the photo, always, since a thumbnail may show another picture than the one that is printed.
TEST_P(EmbeddedThumbnail, NeverStandsInForThePhoto)
{
    HeifWriter::Picture heif;
    heif.Stored = Solid({1200, 800}, Qt::red);
    // The encoder shrinks what it is given to the thumbnail's size.
    heif.Thumbnail = Solid(GetParam().Thumbnail * 4, Qt::green);
    heif.ThumbnailBox = qMax(GetParam().Thumbnail.width(), GetParam().Thumbnail.height());
    const std::string file = Write("phone.heic", HeifWriter::Encode(heif).toStdString());

    const QImage cell = ThumbnailDecoder::Decode(Q(file), GetParam().Cell);
    ASSERT_FALSE(cell.isNull());
    EXPECT_EQ(cell.size(), ThumbnailDecoder::FitSize({1200, 800}, GetParam().Cell));
    EXPECT_EQ(TestPictures::Colour(cell.pixel(cell.width() / 2, cell.height() / 2)), 'R');
}

// --- damaged and hostile files ------------------------------------------------------------------

class StreamLargerThanDeclared : public HeifPictures, public testing::WithParamInterface<Codec> {};

INSTANTIATE_TEST_SUITE_P(Codecs, StreamLargerThanDeclared, testing::Values(Codec::Hevc, Codec::Av1),
                         [](const testing::TestParamInfo<Codec>& p) { return ExtensionOf(p.param); });

std::string SmallPhoto() { return HeifFiles::Photo(TestPictures::Quadrants(64, 48), Codec::Hevc); }

struct BrokenCase {
    const char* Name;
    std::function<std::string()> Bytes;
};

void PrintTo(const BrokenCase& c, std::ostream* out) { *out << c.Name; }

class BrokenFile : public HeifPictures, public testing::WithParamInterface<BrokenCase> {};

INSTANTIATE_TEST_SUITE_P(
    Files, BrokenFile,
    testing::Values(BrokenCase{"ZeroBytes", [] { return std::string(); }},
                    BrokenCase{"Garbage",
                               [] {
                                   std::string bytes(5000, '\0');
                                   QRandomGenerator random(15);
                                   for (char& b : bytes)
                                       b = char(random.bounded(256));
                                   return bytes;
                               }},
                    BrokenCase{"HeaderOnly", [] { return SmallPhoto().substr(0, 64); }},
                    BrokenCase{"Truncated", [] { const std::string p = SmallPhoto(); return p.substr(0, p.size() / 2); }},
                    BrokenCase{"ClaimsNoPixels", [] { return HeifFiles::ClaimingSize(SmallPhoto(), 0, 0); }},
                    // Passes the format's own limits, not the allocation limit: refused before decoding.
                    BrokenCase{"ClaimsHugeSize", [] { return HeifFiles::ClaimingSize(SmallPhoto(), 20000, 20000); }},
                    BrokenCase{"ClaimsSizeBeyondTheFormatLimits",
                               [] { return HeifFiles::ClaimingSize(SmallPhoto(), 100000, 100000); }}),
    [](const testing::TestParamInfo<BrokenCase>& p) { return p.param.Name; });

TEST_P(BrokenFile, GivesNoPicture)
{
    const std::string file = Write("broken.heic", GetParam().Bytes());
    EXPECT_TRUE(ThumbnailDecoder::Decode(Q(file), {180, 120}).isNull());
    EXPECT_TRUE(QImageReader(Q(file), "heic").read().isNull());
}

// The boxes declare a small picture, the stream inside is large: the decoder would allocate by
// the stream, so the stream's size is what the allocation limit is held against.
TEST_P(StreamLargerThanDeclared, IsRefusedOverTheLimitAndDecodesUnderIt)
{
    const std::string file =
        Write("small." + ExtensionOf(GetParam()),
              HeifFiles::ClaimingSize(HeifFiles::Photo(TestPictures::Quadrants(1280, 960), GetParam()), 64, 48));
    {
        // 64 x 48 would need a few kilobytes, 1280 x 960 about 5.5 MB.
        AllocationLimit limit(3);
        EXPECT_TRUE(ThumbnailDecoder::Decode(Q(file), {180, 120}).isNull());
        EXPECT_TRUE(QImageReader(Q(file)).read().isNull());
    }
    EXPECT_FALSE(ThumbnailDecoder::Decode(Q(file), {180, 120}).isNull());
}

TEST_F(HeifPictures, PhotoOverTheAllocationLimitIsRefusedAndDecodesUnderIt)
{
    const std::string file = Write("photo.heic", HeifFiles::Photo(TestPictures::Quadrants(640, 480), Codec::Hevc));
    {
        // 640 x 480 needs about 1.4 MB of planes and pixels.
        AllocationLimit limit(1);
        EXPECT_TRUE(ThumbnailDecoder::Decode(Q(file), {180, 120}).isNull());
        EXPECT_TRUE(QImageReader(Q(file)).read().isNull());
    }
    EXPECT_EQ(TestPictures::Corners(ThumbnailDecoder::Decode(Q(file), {180, 120})), "RGBY");
}

// --- the copy as JPEG ------------------------------------------------------------------------

TEST_F(HeifPictures, SaveAsJpegWritesTheUprightPhotoAsJpeg)
{
    const std::string file = Write("turned.avif", HeifFiles::Photo(TestPictures::Quadrants(96, 64), Codec::Av1, 8));
    TPicture picture;
    picture.LoadFromFile(file);
    std::filesystem::create_directory(Dir / "order");

    picture.SaveAsJpeg(Dir.Path() + "\\order\\1_1_10x15.jpg");

    const std::string copy = TempDir::Read(Dir / "order/1_1_10x15.jpg");
    ASSERT_GT(copy.size(), 3u);
    EXPECT_EQ(copy.substr(0, 3), "\xFF\xD8\xFF");
    const QImage written = QImage::fromData(QByteArray::fromStdString(copy), "jpeg");
    EXPECT_EQ(written.size(), QSize(96, 64));
    EXPECT_EQ(TestPictures::Corners(written), "RGBY");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(Dir / "order"), {}), 1);
}

TEST_F(HeifPictures, SaveAsJpegPutsTransparentPartsOnWhite)
{
    TPicture picture;
    picture.LoadFromFile(Write("button.heic", HalfRedButton()));

    picture.SaveAsJpeg(Dir.Path() + "\\button.jpg");

    const QImage written(Q(Dir / "button.jpg"));
    ExpectColour(written.pixel(8, 16), Qt::white);
    EXPECT_EQ(TestPictures::Colour(written.pixel(56, 16)), 'R');
}

TEST_F(HeifPictures, SaveAsJpegOfAPhotoThatDoesNotDecodeRaisesAndWritesNothing)
{
    TPicture picture;
    picture.LoadFromFile(Write("huge.heic", HeifFiles::ClaimingSize(SmallPhoto(), 20000, 20000)));
    EXPECT_THROW(picture.SaveAsJpeg(Dir.Path() + "\\copy.jpg"), EInvalidGraphic);
    EXPECT_FALSE(std::filesystem::exists(Dir / "copy.jpg"));
}

// --- which files are HEIF ----------------------------------------------------------------------

struct NameCase {
    const char* Name;
    const char* File;
    bool Heif;
};

void PrintTo(const NameCase& c, std::ostream* out) { *out << c.Name; }

class HeifName : public testing::TestWithParam<NameCase> {};

INSTANTIATE_TEST_SUITE_P(Names, HeifName,
                         testing::Values(NameCase{"Heic", "E:\\DCIM\\IMG_0001.heic", true},
                                         NameCase{"HeicInCapitals", "E:\\DCIM\\IMG_0001.HEIC", true},
                                         NameCase{"Heif", "E:\\a.heif", true},
                                         NameCase{"CameraHif", "E:\\DSCF0001.HIF", true},
                                         NameCase{"Avif", "E:\\a.avif", true},
                                         NameCase{"Jpeg", "E:\\a.jpg", false},
                                         NameCase{"HeicBeforeTheExtension", "E:\\a.heic.jpg", false},
                                         NameCase{"FolderNamedHeic", "E:\\x.heic\\a.png", false},
                                         NameCase{"NoExtension", "E:\\heic", false}),
                         [](const testing::TestParamInfo<NameCase>& p) { return p.param.Name; });

TEST_P(HeifName, IsTakenByTheHeifReaderByItsExtension)
{
    EXPECT_EQ(TPicture::IsHeif(GetParam().File), GetParam().Heif);
}

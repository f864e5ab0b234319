// The marker walk reads untrusted files from customers' cards: every malformed head
// must leave it without a thumbnail rather than reading outside the buffer.
#include "platform/JpegMarkers.h"

#include "TestPictures.h"
#include "support/CameraJpeg.h"

#include <gtest/gtest.h>

#include <QImageReader>
#include <QRandomGenerator>

#include <functional>

namespace {

TJpegMarkers ReadBytes(const QByteArray& bytes)
{
    return TJpegMarkers::Read(reinterpret_cast<const unsigned char*>(bytes.constData()), std::size_t(bytes.size()));
}

bool Complete(const QByteArray& bytes)
{
    return TJpegMarkers::IsComplete(reinterpret_cast<const unsigned char*>(bytes.constData()), std::size_t(bytes.size()));
}

const QByteArray& Photo()
{
    static const QByteArray photo = CameraJpeg::Encode(TestPictures::Quadrants(400, 300));
    return photo;
}

QByteArray Thumb()
{
    return CameraJpeg::Encode(TestPictures::Quadrants(160, 120), 80);
}

QByteArray WithTiff(const QByteArray& tiff)
{
    return CameraJpeg::WithApp1(Photo(), QByteArray("Exif\0\0", 6) + tiff);
}

} // namespace

TEST(JpegMarkers, FindsFrameOrientationAndThumbnailOfACameraFile)
{
    for (bool motorola : {false, true}) {
        CameraJpeg::Exif exif;
        exif.Orientation = 6;
        exif.Thumbnail = Thumb();
        exif.Motorola = motorola;
        QByteArray file = CameraJpeg::WithExif(Photo(), exif);
        TJpegMarkers found = ReadBytes(file);
        EXPECT_EQ(found.Width, 400);
        EXPECT_EQ(found.Height, 300);
        EXPECT_EQ(found.Orientation, 6);
        ASSERT_TRUE(found.HasThumbnail());
        EXPECT_EQ(file.mid(qsizetype(found.ThumbnailOffset), qsizetype(found.ThumbnailLength)), exif.Thumbnail);
    }
}

TEST(JpegMarkers, PlainJpegHasNoThumbnailAndUprightOrientation)
{
    TJpegMarkers found = ReadBytes(Photo());
    EXPECT_EQ(found.Width, 400);
    EXPECT_FALSE(found.HasThumbnail());
    EXPECT_EQ(found.Orientation, 1);
}

// Every prefix of a camera head: a thumbnail is reported only when all of it is inside.
TEST(JpegMarkers, TruncatedHeadsNeverReportBytesPastTheEnd)
{
    CameraJpeg::Exif exif;
    exif.Thumbnail = Thumb();
    QByteArray file = CameraJpeg::WithExif(Photo(), exif);
    for (qsizetype n = 0; n < 2 * exif.Thumbnail.size() && n <= file.size(); ++n) {
        // A copy of exactly n bytes, so a sanitizer or a crash would catch any over-read.
        QByteArray head(file.constData(), n);
        TJpegMarkers found = ReadBytes(head);
        if (found.HasThumbnail()) {
            EXPECT_LE(found.ThumbnailOffset + found.ThumbnailLength, std::size_t(n)) << n;
        }
        EXPECT_EQ(Complete(head), false) << n;
    }
}

TEST(JpegMarkers, RandomGarbageIsNoJpeg)
{
    QRandomGenerator random(7);
    for (int round = 0; round < 200; ++round) {
        QByteArray bytes(qsizetype(random.bounded(1, 3000)), Qt::Uninitialized);
        for (char& c : bytes)
            c = char(random.bounded(256));
        if (round % 2)
            bytes.replace(0, 4, QByteArray("\xFF\xD8\xFF\xE1", 4)); // looks like Exif at first
        TJpegMarkers found = ReadBytes(bytes);
        if (found.HasThumbnail()) {
            EXPECT_LE(found.ThumbnailOffset + found.ThumbnailLength, std::size_t(bytes.size()));
        }
    }
}

// Random damage inside the Exif block of a real camera head (run under a sanitizer,
// this is where an over-read would show).
TEST(JpegMarkers, DamagedCameraHeadsStayInBounds)
{
    CameraJpeg::Exif exif;
    exif.Thumbnail = Thumb();
    const QByteArray file = CameraJpeg::WithExif(Photo(), exif);
    QRandomGenerator random(11);
    for (int round = 0; round < 500; ++round) {
        QByteArray head = file.left(qsizetype(random.bounded(80, int(exif.Thumbnail.size()) + 200)));
        for (int hits = random.bounded(1, 6); hits > 0; --hits)
            head[random.bounded(qsizetype(2), qMin(head.size(), qsizetype(110)))] = char(random.bounded(256));
        QByteArray exact(head.constData(), head.size());
        TJpegMarkers found = ReadBytes(exact);
        if (found.HasThumbnail()) {
            EXPECT_LE(found.ThumbnailOffset + found.ThumbnailLength, std::size_t(exact.size()));
        }
        EXPECT_GE(found.Orientation, 1);
        EXPECT_LE(found.Orientation, 8);
    }
}

struct HostileCase {
    const char* Name;
    std::function<void(QByteArray& tiff)> Spoil;
};

class HostileExif : public testing::TestWithParam<HostileCase> {};

// The offsets below are those of CameraJpeg::TiffBlock: IFD0 at 8, IFD1 at 26.
void Put32At(QByteArray& tiff, qsizetype at, std::uint32_t v)
{
    qToLittleEndian(v, tiff.data() + at);
}

const HostileCase HostileCases[] = {
    HostileCase{"OffsetFarPastTheSegment", [](QByteArray& t) { Put32At(t, 26 + 2 + 12 + 8, 0x7FFFFFF0u); }},
    HostileCase{"OffsetPlusLengthWrapsAround", [](QByteArray& t) {
        Put32At(t, 26 + 2 + 12 + 8, 0xFFFFFFF0u);
        Put32At(t, 26 + 2 + 24 + 8, 0x20u);
    }},
    HostileCase{"LengthRunsPastTheSegment", [](QByteArray& t) { Put32At(t, 26 + 2 + 24 + 8, 0x00FFFFFFu); }},
    HostileCase{"Ifd0PastTheEnd", [](QByteArray& t) { Put32At(t, 4, 0xFFFFFF00u); }},
    HostileCase{"Ifd1PastTheEnd", [](QByteArray& t) { Put32At(t, 8 + 2 + 12, 0x10000000u); }},
    HostileCase{"HugeEntryCount", [](QByteArray& t) { t[8] = char(0xFF); t[9] = char(0xFF); }},
    HostileCase{"HugeEntryCountInIfd1", [](QByteArray& t) { t[26] = char(0xFF); t[27] = char(0x7F); }},
    HostileCase{"UncompressedThumbnail", [](QByteArray& t) { t[26 + 2 + 8] = 1; }},
    HostileCase{"ThumbnailIsNotAJpeg", [](QByteArray& t) { t[26 + 2 + 36 + 4] = 0; }},
    HostileCase{"BadByteOrder", [](QByteArray& t) { t[0] = 'X'; }},
    HostileCase{"BadMagic", [](QByteArray& t) { t[2] = 41; }},
    HostileCase{"CutInsideIfd1", [](QByteArray& t) { t.truncate(30); }}};

std::string HostileName(const testing::TestParamInfo<HostileCase>& param)
{
    return param.param.Name;
}

INSTANTIATE_TEST_SUITE_P(Files, HostileExif, testing::ValuesIn(HostileCases), HostileName);


TEST_P(HostileExif, GivesNoThumbnailButKeepsTheFrame)
{
    CameraJpeg::Exif exif;
    exif.Thumbnail = Thumb();
    QByteArray tiff = CameraJpeg::TiffBlock(exif);
    GetParam().Spoil(tiff);
    TJpegMarkers found = ReadBytes(WithTiff(tiff));
    EXPECT_FALSE(found.HasThumbnail());
    EXPECT_EQ(found.Width, 400);
    EXPECT_EQ(found.Height, 300);
}

TEST(JpegMarkers, OrientationOutsideOneToEightCountsAsUpright)
{
    CameraJpeg::Exif exif;
    exif.Orientation = 9;
    EXPECT_EQ(ReadBytes(CameraJpeg::WithExif(Photo(), exif)).Orientation, 1);
}

TEST(JpegMarkers, CompleteFileEndsAtItsEndOfImage)
{
    EXPECT_TRUE(Complete(Photo()));
    // Phones append data after the image (motion photos); the image itself is whole.
    EXPECT_TRUE(Complete(Photo() + QByteArray(5000, 'x')));
    EXPECT_FALSE(Complete(Photo().chopped(2)));
    EXPECT_FALSE(Complete(Photo().left(Photo().size() / 2)));
    EXPECT_FALSE(Complete(Photo().left(200)));
    EXPECT_FALSE(Complete(QByteArray("GIF89a garbage")));
}

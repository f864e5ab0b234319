// The Exif block comes from customers' cards: every malformed block must leave the
// orientation upright rather than reading outside the buffer.
#include "platform/pictures/JpegMarkers.h"

#include "support/CameraJpeg.h"

#include <gtest/gtest.h>

#include <QRandomGenerator>

#include <functional>

namespace {

std::int32_t OrientationOf(const QByteArray& tiff)
{
    return TJpegMarkers::ReadExifBlock(reinterpret_cast<const unsigned char*>(tiff.constData()), std::size_t(tiff.size()))
        .Orientation;
}

// A camera's block: orientation 6 in IFD0, a thumbnail in IFD1.
QByteArray CameraBlock(bool motorola = false)
{
    CameraJpeg::Exif exif;
    exif.Orientation = 6;
    exif.Thumbnail = QByteArray("\xFF\xD8\xFF\xD9", 4);
    exif.Motorola = motorola;
    return CameraJpeg::TiffBlock(exif);
}

} // namespace

TEST(JpegMarkers, ReadsTheOrientationInEitherByteOrder)
{
    EXPECT_EQ(OrientationOf(CameraBlock(false)), 6);
    EXPECT_EQ(OrientationOf(CameraBlock(true)), 6);
}

TEST(JpegMarkers, OrientationOutsideOneToEightCountsAsUpright)
{
    CameraJpeg::Exif exif;
    exif.Orientation = 9;
    EXPECT_EQ(OrientationOf(CameraJpeg::TiffBlock(exif)), 1);
}

// Every prefix, each a copy of exactly its bytes, so a sanitizer or a crash would catch any
// over-read; garbage and random damage likewise.
TEST(JpegMarkers, TruncatedGarbledAndDamagedBlocksStayInBounds)
{
    const QByteArray block = CameraBlock();
    for (qsizetype n = 0; n <= block.size(); ++n) {
        const std::int32_t orientation = OrientationOf(QByteArray(block.constData(), n));
        EXPECT_TRUE(orientation == 1 || orientation == 6) << n;
    }
    QRandomGenerator random(11);
    for (int round = 0; round < 500; ++round) {
        QByteArray bytes = round % 2 ? block : QByteArray(qsizetype(random.bounded(1, 300)), Qt::Uninitialized);
        for (int hits = random.bounded(1, round % 2 ? 6 : int(bytes.size()) + 1); hits > 0; --hits)
            bytes[random.bounded(bytes.size())] = char(random.bounded(256));
        const std::int32_t orientation = OrientationOf(QByteArray(bytes.constData(), bytes.size()));
        EXPECT_GE(orientation, 1);
        EXPECT_LE(orientation, 8);
    }
}

struct HostileCase {
    const char* Name;
    std::function<void(QByteArray& tiff)> Spoil;
    std::int32_t Orientation;
};

class HostileExif : public testing::TestWithParam<HostileCase> {};

// The offsets below are those of CameraJpeg::TiffBlock: IFD0 at 8, IFD1 at 26.
void Put32At(QByteArray& tiff, qsizetype at, std::uint32_t v)
{
    qToLittleEndian(v, tiff.data() + at);
}

const HostileCase HostileCases[] = {
    HostileCase{"Ifd0PastTheEnd", [](QByteArray& t) { Put32At(t, 4, 0xFFFFFF00u); }, 1},
    HostileCase{"HugeEntryCount", [](QByteArray& t) { t[8] = char(0xFF); t[9] = char(0xFF); }, 1},
    HostileCase{"BadByteOrder", [](QByteArray& t) { t[0] = 'X'; }, 1},
    HostileCase{"BadMagic", [](QByteArray& t) { t[2] = 41; }, 1},
    HostileCase{"OrientationNotAShort", [](QByteArray& t) { t[8 + 2 + 2] = 4; }, 1},
    // The thumbnail's IFD is never read: damage there leaves the orientation.
    HostileCase{"Ifd1PastTheEnd", [](QByteArray& t) { Put32At(t, 8 + 2 + 12, 0x10000000u); }, 6},
    HostileCase{"HugeEntryCountInIfd1", [](QByteArray& t) { t[26] = char(0xFF); t[27] = char(0x7F); }, 6},
    HostileCase{"CutInsideIfd1", [](QByteArray& t) { t.truncate(30); }, 6}};

std::string HostileName(const testing::TestParamInfo<HostileCase>& param)
{
    return param.param.Name;
}

INSTANTIATE_TEST_SUITE_P(Blocks, HostileExif, testing::ValuesIn(HostileCases), HostileName);

TEST_P(HostileExif, GivesTheOrientationOnlyFromASoundIfd0)
{
    QByteArray tiff = CameraBlock();
    GetParam().Spoil(tiff);
    EXPECT_EQ(OrientationOf(tiff), GetParam().Orientation);
}

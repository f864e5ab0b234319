/*
 * Builds camera JPEGs and phone HEICs with the test generators and decodes them again to prove
 * that they are what the other tests take them for. Each full picture must come out upright, match
 * a freshly painted scene at a few sample points and contain no poison pixel, while its embedded
 * preview or thumbnail must be poison. A decoder that shows the preview in place of the photo is
 * therefore caught by colour alone. JPEGs are read through Qt plus a small marker parser, HEICs
 * through libheif with owning pointers around its C handles.
 */
#include "CameraPhoto.h"
#include "PhoneHeic.h"
#include "Poison.h"
#include "Scene.h"
#include "support/CaseName.h"

#include <QImage>
#include <QImageReader>
#include <QBuffer>
#include <QTransform>

#include <gtest/gtest.h>
#include <libheif/heif.h>

#include <memory>

namespace {

// The average colour of a square of the image around (x, y).
QColor Around(const QImage& image, int x, int y, int half = 6)
{
    // With the default half of 6 this averages 13 x 13 = 169 pixels, which evens out compression
    // noise. The square is not clipped, so (x, y) must lie at least half pixels inside every edge.
    long r = 0, g = 0, b = 0, n = 0;
    for (int j = y - half; j <= y + half; ++j)
        for (int i = x - half; i <= x + half; ++i, ++n) {
            const QColor c = image.pixelColor(i, j);
            r += c.red(), g += c.green(), b += c.blue();
        }
    return QColor(int(r / n), int(g / n), int(b / n));
}

bool Near(QColor a, QColor b, int by)
{
    // The limit is inclusive and holds per channel: with by = 24, 100 matches 124 but not 125, and
    // one channel too far off is enough to fail.
    return std::abs(a.red() - b.red()) <= by && std::abs(a.green() - b.green()) <= by && std::abs(a.blue() - b.blue()) <= by;
}

// The JPEG start-of-frame marker and the luma component's sampling factors.
struct Frame {
    int Marker = 0, LumaSampling = 0;
};

Frame FrameOf(const QByteArray& jpeg)
{
    // Starts behind the two-byte start-of-image marker and hops from segment to segment. The
    // big-endian length counts its own two bytes but not the marker's, hence 2 + length: a length
    // of 16 moves on by 18. From the 0xFF, offset 11 passes marker, length, precision, height,
    // width, component count and the first component's id. Without a frame header the result stays
    // zero and matches no expectation.
    for (qsizetype at = 2; at + 4 < jpeg.size();) {
        const int marker = uchar(jpeg[at + 1]);
        const int length = (uchar(jpeg[at + 2]) << 8) | uchar(jpeg[at + 3]);
        if (marker == 0xC0 || marker == 0xC2)
            return {marker, uchar(jpeg[at + 11])};
        at += 2 + length;
    }
    return {};
}

// The Exif preview: the second JPEG inside the file's APP1.
QImage Preview(const QByteArray& jpeg)
{
    // Takes the APP1 to be the first segment, so its length is at bytes 4 and 5 and it ends at 4 +
    // length. The search begins at 6 to pass over the file's own start-of-image; a hit behind the
    // segment's end is no preview.
    const qsizetype app1Length = (uchar(jpeg[4]) << 8) | uchar(jpeg[5]);
    const qsizetype start = jpeg.indexOf("\xFF\xD8\xFF", 6);
    if (start < 0 || start > 4 + app1Length)
        return {};
    return QImage::fromData(jpeg.mid(start, 4 + app1Length - start));
}

struct CameraCase {
    const char* Name;
    CameraShot Shot;
};

class CameraPhotoTest : public ::testing::TestWithParam<CameraCase> {};

TEST_P(CameraPhotoTest, IsTheShotAskedForWithAPoisonPreview)
{
    const CameraShot& shot = GetParam().Shot;
    const QByteArray bytes = CameraPhoto::Make(shot, 7);
    const Frame frame = FrameOf(bytes);
    EXPECT_EQ(frame.Marker, shot.Progressive ? 0xC2 : 0xC0);
    // The high four bits are the horizontal factor, the low four the vertical: 0x22 is luma at
    // twice the chroma resolution both ways (4:2:0), 0x11 is equal resolution (4:4:4).
    EXPECT_EQ(frame.LumaSampling, shot.FullChroma ? 0x11 : 0x22);

    QBuffer buffer(const_cast<QByteArray*>(&bytes));
    QImageReader reader(&buffer);
    // Without this the reader returns the pixels as stored, and a photo stored on its side would
    // fail the size check below with width and height swapped.
    reader.setAutoTransform(true);
    const QImage shown = reader.read();
    ASSERT_EQ(shown.size(), shot.Upright);
    // Upright again: the scene as painted, not turned.
    const QImage painted = Scene::Paint(shot.Upright, 7);
    // Size alone would accept a picture turned by 180 degrees, so the content is compared too. The
    // margin of 24 leaves room for JPEG loss.
    for (const QPoint p : {QPoint(20, 20), QPoint(shot.Upright.width() - 20, 30), QPoint(40, shot.Upright.height() - 40)})
        EXPECT_TRUE(Near(Around(shown, p.x(), p.y()), Around(painted, p.x(), p.y()), 24)) << p.x() << "," << p.y();
    EXPECT_EQ(Poison::Count(shown, shown.rect()), 0);

    const QImage preview = Preview(bytes);
    ASSERT_FALSE(preview.isNull());
    EXPECT_TRUE(Poison::Is(preview.pixelColor(preview.width() / 2, preview.height() / 2)));
}

INSTANTIATE_TEST_SUITE_P(Shots, CameraPhotoTest,
                         ::testing::Values(CameraCase{"baseline_420", {{640, 480}, false, false, 1}},
                                           CameraCase{"progressive_444_on_its_side", {{480, 640}, true, true, 6}},
                                           CameraCase{"progressive_420_other_side", {{480, 640}, false, true, 8}}),
                         [](const auto& c) { return CaseName(c.param.Name); });

// These deleters let unique_ptr free libheif's objects even when a failing ASSERT returns from the
// middle of the test.
struct ContextFree {
    void operator()(heif_context* c) const { heif_context_free(c); }
};
struct HandleRelease {
    void operator()(heif_image_handle* h) const { heif_image_handle_release(h); }
};
struct ImageRelease {
    void operator()(heif_image* i) const { heif_image_release(i); }
};

QImage Decode(heif_image_handle* handle)
{
    heif_image* raw = nullptr;
    if (heif_decode_image(handle, &raw, heif_colorspace_RGB, heif_chroma_interleaved_RGB, nullptr).code != heif_error_Ok)
        return {};
    std::unique_ptr<heif_image, ImageRelease> image(raw);
    int stride = 0;
    const uint8_t* plane = heif_image_get_plane_readonly(raw, heif_channel_interleaved, &stride);
    const int w = heif_image_get_width(raw, heif_channel_interleaved), h = heif_image_get_height(raw, heif_channel_interleaved);
    // The QImage built on the plane only borrows libheif's memory, which is released on return;
    // copy() gives the caller pixels of its own. The stride is passed on because rows may be
    // padded beyond w * 3 bytes.
    return QImage(plane, w, h, stride, QImage::Format_RGB888).copy();
}

TEST(PhoneHeicTest, GridDecodesToThePrimaryTurnedUprightWithAPoisonThumbnail)
{
    // 3 x 2 tiles, the last column and row overhanging; taken upright, stored on its side.
    const QImage upright = Scene::Paint({700, 1100}, 3);
    // The quarter turn makes 700 x 1100 into 1100 x 700, so the size check below passes only if
    // the decoder turns the picture back.
    const QImage stored = upright.transformed(QTransform().rotate(-90));
    const PhoneHeic::Files files = PhoneHeic::Make(stored, 6);
    for (bool thumbnail : {true, false}) {
        const QByteArray& file = thumbnail ? files.WithThumbnail : files.Stripped;
        std::unique_ptr<heif_context, ContextFree> context(heif_context_alloc());
        // The context reads straight from the array, so files has to outlive it; it does, being
        // declared outside the loop.
        ASSERT_EQ(heif_context_read_from_memory_without_copy(context.get(), file.constData(), size_t(file.size()), nullptr).code,
                  heif_error_Ok);
        heif_image_handle* raw = nullptr;
        ASSERT_EQ(heif_context_get_primary_image_handle(context.get(), &raw).code, heif_error_Ok);
        std::unique_ptr<heif_image_handle, HandleRelease> primary(raw);
        const QImage shown = Decode(primary.get());
        ASSERT_EQ(shown.size(), upright.size());
        // The point (680, 1080) lies 20 pixels from the right and bottom edges, and its square
        // still ends inside the picture, at 686 and 1086.
        for (const QPoint p : {QPoint(30, 30), QPoint(650, 60), QPoint(350, 1050), QPoint(680, 1080)})
            EXPECT_TRUE(Near(Around(shown, p.x(), p.y()), Around(upright, p.x(), p.y()), 24)) << p.x() << "," << p.y();
        EXPECT_EQ(Poison::Count(shown, shown.rect()), 0);

        ASSERT_EQ(heif_image_handle_get_number_of_thumbnails(primary.get()), thumbnail ? 1 : 0);
        if (!thumbnail)
            continue;
        heif_item_id id = 0;
        heif_image_handle_get_list_of_thumbnail_IDs(primary.get(), &id, 1);
        heif_image_handle* thumbRaw = nullptr;
        ASSERT_EQ(heif_image_handle_get_thumbnail(primary.get(), id, &thumbRaw).code, heif_error_Ok);
        std::unique_ptr<heif_image_handle, HandleRelease> thumb(thumbRaw);
        const QImage small = Decode(thumb.get());
        ASSERT_FALSE(small.isNull());
        EXPECT_TRUE(Poison::Is(small.pixelColor(small.width() / 2, small.height() / 2)));
    }
}

} // namespace

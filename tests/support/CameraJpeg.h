#pragma once
// JPEG files as cameras write them, made by the tests and the benchmark themselves: the
// photo encoded by Qt, its JFIF header replaced by an Exif APP1 segment written by hand
// with the orientation tag and an embedded JPEG thumbnail in IFD1.
#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageWriter>
#include <QtEndian>

#include <cstdint>
#include <optional>

namespace CameraJpeg {

// The image as Qt encodes it, baseline or progressive.
inline QByteArray Encode(const QImage& image, int quality = 90, bool progressive = false)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(quality);
    writer.setProgressiveScanWrite(progressive);
    writer.write(image);
    return bytes;
}

// The Exif block (after "Exif\0\0"): little- or big-endian TIFF, IFD0 with the orientation,
// IFD1 with the thumbnail. Offset and length can be forced to hostile values.
struct Exif {
    int Orientation = 1;
    QByteArray Thumbnail;
    bool Motorola = false;
    std::optional<std::uint32_t> ThumbOffset;
    std::optional<std::uint32_t> ThumbLength;
};

inline void Put16(QByteArray& out, std::uint32_t v, bool motorola)
{
    char b[2];
    if (motorola) qToBigEndian(std::uint16_t(v), b); else qToLittleEndian(std::uint16_t(v), b);
    out.append(b, 2);
}

inline void Put32(QByteArray& out, std::uint32_t v, bool motorola)
{
    char b[4];
    if (motorola) qToBigEndian(v, b); else qToLittleEndian(v, b);
    out.append(b, 4);
}

inline void PutEntry(QByteArray& out, std::uint32_t tag, std::uint32_t type, std::uint32_t value, bool m)
{
    Put16(out, tag, m);
    Put16(out, type, m);
    Put32(out, 1, m);
    if (type == 3) {
        Put16(out, value, m);
        Put16(out, 0, m);
    } else {
        Put32(out, value, m);
    }
}

inline QByteArray TiffBlock(const Exif& exif)
{
    const bool m = exif.Motorola;
    QByteArray out(m ? "MM" : "II");
    Put16(out, 42, m);
    Put32(out, 8, m);
    // IFD0: one entry; IFD1 follows right after it.
    const std::uint32_t ifd1 = 8 + 2 + 12 + 4;
    Put16(out, 1, m);
    PutEntry(out, 0x0112, 3, std::uint32_t(exif.Orientation), m);
    Put32(out, exif.Thumbnail.isEmpty() ? 0 : ifd1, m);
    if (!exif.Thumbnail.isEmpty()) {
        const std::uint32_t data = ifd1 + 2 + 3 * 12 + 4;
        Put16(out, 3, m);
        PutEntry(out, 0x0103, 3, 6, m);
        PutEntry(out, 0x0201, 4, exif.ThumbOffset.value_or(data), m);
        PutEntry(out, 0x0202, 4, exif.ThumbLength.value_or(std::uint32_t(exif.Thumbnail.size())), m);
        Put32(out, 0, m);
        out.append(exif.Thumbnail);
    }
    return out;
}

// The JPEG with its APP0 (if any) replaced by an APP1 holding payload.
inline QByteArray WithApp1(const QByteArray& jpeg, const QByteArray& payload)
{
    qsizetype rest = 2;
    if (jpeg.size() > 6 && uchar(jpeg[2]) == 0xFF && uchar(jpeg[3]) == 0xE0)
        rest = 4 + ((uchar(jpeg[4]) << 8) | uchar(jpeg[5]));
    QByteArray out = jpeg.left(2);
    out.append(char(0xFF)).append(char(0xE1));
    Put16(out, std::uint32_t(payload.size() + 2), true);
    out.append(payload);
    out.append(jpeg.mid(rest));
    return out;
}

inline QByteArray WithExif(const QByteArray& jpeg, const Exif& exif)
{
    return WithApp1(jpeg, QByteArray("Exif\0\0", 6) + TiffBlock(exif));
}

// The photo, stored as given, tagged with the orientation and carrying a thumbnail of
// thumbSize made from it (stored the same way, as cameras do).
inline QByteArray Make(const QImage& stored, int orientation, QSize thumbSize, int quality = 90)
{
    Exif exif;
    exif.Orientation = orientation;
    if (!thumbSize.isEmpty())
        exif.Thumbnail = Encode(stored.scaled(thumbSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation), 80);
    return WithExif(Encode(stored, quality), exif);
}

} // namespace CameraJpeg

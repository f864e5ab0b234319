#include "ExifOrientation.h"

#include <stdexcept>

namespace {
void Append16(QByteArray& out, quint16 value)
{
    out.append(static_cast<char>(value >> 8));
    out.append(static_cast<char>(value & 0xff));
}

void Append32(QByteArray& out, quint32 value)
{
    Append16(out, static_cast<quint16>(value >> 16));
    Append16(out, static_cast<quint16>(value & 0xffff));
}
} // namespace

QByteArray ExifOrientation::Segment(quint16 orientation)
{
    // A big-endian TIFF structure: header, then IFD0 with one SHORT entry, no next IFD.
    QByteArray tiff("MM", 2);
    Append16(tiff, 42);
    Append32(tiff, 8);
    Append16(tiff, 1);
    Append16(tiff, 0x0112);
    Append16(tiff, 3);
    Append32(tiff, 1);
    Append16(tiff, orientation);
    Append16(tiff, 0);
    Append32(tiff, 0);

    QByteArray body("Exif\0\0", 6);
    body.append(tiff);
    QByteArray segment("\xff\xe1", 2);
    Append16(segment, static_cast<quint16>(body.size() + 2));
    segment.append(body);
    return segment;
}

QByteArray ExifOrientation::Tag(const QByteArray& jpeg, quint16 orientation)
{
    if (jpeg.size() < 4 || !jpeg.startsWith("\xff\xd8"))
        throw std::runtime_error("not JPEG data");
    QByteArray out = jpeg.left(2);
    out.append(Segment(orientation));
    out.append(jpeg.mid(2));
    return out;
}

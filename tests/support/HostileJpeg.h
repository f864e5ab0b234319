#pragma once
// JPEG files a stranger's card may carry, made from real encoder output: a frame header
// that claims another size, a scan repeated until the file is all scans, progressive files.
#include "support/CameraJpeg.h"

#include <QByteArray>
#include <QImage>

namespace HostileJpeg {

inline QByteArray Progressive(const QImage& image, int quality = 90)
{
    return CameraJpeg::Encode(image, quality, true);
}

inline int At16(const QByteArray& b, qsizetype i) { return (uchar(b[i]) << 8) | uchar(b[i + 1]); }

inline void Put16(QByteArray& b, qsizetype i, int v)
{
    b[i] = char(v >> 8);
    b[i + 1] = char(v & 0xFF);
}

// The same file with its frame header claiming width x height; the data stays as it was.
inline QByteArray WithFrameSize(QByteArray jpeg, int width, int height)
{
    for (qsizetype i = 2; i + 9 < jpeg.size() && uchar(jpeg[i]) == 0xFF;) {
        const int marker = uchar(jpeg[i + 1]);
        if (marker >= 0xC0 && marker <= 0xC2) {
            Put16(jpeg, i + 5, height);
            Put16(jpeg, i + 7, width);
            return jpeg;
        }
        if (marker == 0xDA)
            break;
        i += 2 + At16(jpeg, i + 2);
    }
    return {};
}

// The same file with its last scan (header and data) repeated before the end marker.
inline QByteArray WithLastScanRepeated(const QByteArray& jpeg, int times)
{
    const qsizetype last = jpeg.lastIndexOf(QByteArray("\xFF\xDA", 2));
    const QByteArray scan = jpeg.mid(last, jpeg.size() - 2 - last);
    QByteArray out = jpeg.left(jpeg.size() - 2);
    for (int k = 0; k < times; ++k)
        out += scan;
    return out + QByteArray("\xFF\xD9", 2);
}

// The same file with Count full-size APP1 segments (64 KB each, each tagged as Exif) after its
// start marker: a decoder that keeps every segment holds them all.
inline QByteArray WithApp1Segments(const QByteArray& jpeg, int count)
{
    QByteArray segment("\xFF\xE1\xFF\xFF" "Exif\0\0", 10);
    segment += QByteArray(0xFFFF - 2 - 6, '\0');
    QByteArray out = jpeg.left(2);
    out.reserve(jpeg.size() + qsizetype(count) * segment.size());
    for (int k = 0; k < count; ++k)
        out += segment;
    return out + jpeg.mid(2);
}

// The number of scans in a file.
inline int Scans(const QByteArray& jpeg) { return int(jpeg.count(QByteArray("\xFF\xDA", 2))); }

} // namespace HostileJpeg

#pragma once
// Puts a camera's orientation tag into JPEG data, as a camera held upright-on-its-side does.
#include <QByteArray>

class ExifOrientation {
public:
    // The JPEG data with an APP1 Exif segment holding only the orientation tag (1 to 8)
    // inserted right after the start-of-image marker.
    static QByteArray Tag(const QByteArray& jpeg, quint16 orientation);

private:
    static QByteArray Segment(quint16 orientation);
};

#pragma once
// A HEIC as a phone writes it: the picture cut into 512 x 512 HEVC tiles that a grid item
// puts together (4032 x 3024 from 8 x 6 tiles), a turn in the file for a photo taken upright,
// and an embedded thumbnail in the poison colour; and the same file without the thumbnail.
#include <QByteArray>
#include <QImage>

class PhoneHeic {
public:
    static constexpr int Tile = 512;
    struct Files {
        QByteArray WithThumbnail, Stripped;
    };
    // The files' bytes for the picture as stored (the tiles encoded once for both);
    // Orientation as a camera's tag (1, 6 or 8).
    static Files Make(const QImage& stored, int orientation);
};

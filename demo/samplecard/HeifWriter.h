#pragma once
// Writes pictures as a phone or camera stores them in HEIF files, through libheif's own
// encoders: HEVC (HEIC) or AV1 (AVIF), an orientation the reader must apply, 8 or 10 bits,
// and an optional embedded thumbnail.
#include <QByteArray>
#include <QImage>

class HeifWriter {
public:
    enum class Codec { Hevc, Av1 };

    struct Picture {
        QImage Stored;        // the pixels as the file holds them (alpha kept when present)
        Codec Compression = Codec::Hevc;
        int Orientation = 1;  // as the camera's tag: 6 turns the stored pixels a quarter clockwise
        int Bits = 8;         // 8, or 10 for HEVC
        int Quality = 90;
        const char* Preset = "ultrafast"; // x265's speed preset for HEVC
        QImage Thumbnail;     // when not null, shrunk to ThumbnailBox and stored beside the picture
        int ThumbnailBox = 320; // the thumbnail's longer side; smaller than Thumbnail's
        QImage Other;         // when not null, stored first as a second image; the picture stays primary
    };

    // The file's bytes; raises std::runtime_error when the encoder refuses the picture.
    static QByteArray Encode(const Picture& picture);
};

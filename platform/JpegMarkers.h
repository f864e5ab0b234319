#pragma once
// What the kiosk needs from a JPEG file's markers without decoding it: the frame size,
// the camera's orientation tag and the embedded Exif thumbnail. Everything is read
// defensively from an untrusted buffer: nothing outside [data, data + size) is touched.
#include <cstddef>
#include <cstdint>

class TJpegMarkers {
public:
    // Walks the header segments of a JPEG file head (up to the first scan) and collects
    // what it finds; fields it cannot find keep their defaults.
    static TJpegMarkers Read(const unsigned char* data, std::size_t size);
    // True when the data holds a JPEG whose main image runs to its end-of-image marker,
    // so a decoder will not run out of data half-way through.
    static bool IsComplete(const unsigned char* data, std::size_t size);
    // Reads the TIFF block of an Exif segment (what follows "Exif\0\0" in APP1) alone.
    static TJpegMarkers ReadExifBlock(const unsigned char* tiff, std::size_t size);

    // True when the head carried an Exif thumbnail in JPEG form.
    bool HasThumbnail() const { return ThumbnailLength > 0; }

    std::int32_t Width = 0;        // frame size as stored, before the orientation tag
    std::int32_t Height = 0;
    std::int32_t Orientation = 1;  // Exif orientation 1..8; 1 when absent or invalid
    std::size_t ThumbnailOffset = 0; // from the start of the data
    std::size_t ThumbnailLength = 0;

private:
    void ReadExif(const unsigned char* tiff, std::size_t size);
    void ReadThumbnailIfd(const unsigned char* tiff, std::size_t size, std::size_t ifd, bool motorola);
};

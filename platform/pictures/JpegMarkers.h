#pragma once
// The camera's orientation tag of a JPEG file's Exif block, the one thing the kiosk takes
// from Exif (an embedded thumbnail is never read: the primary image is always decoded).
// Read defensively from an untrusted buffer: nothing outside [tiff, tiff + size) is touched.
#include <cstddef>
#include <cstdint>

class TJpegMarkers {
public:
    // Reads the TIFF block of an Exif segment (what follows "Exif\0\0" in APP1) alone.
    static TJpegMarkers ReadExifBlock(const unsigned char* tiff, std::size_t size);

    std::int32_t Orientation = 1; // Exif orientation 1..8; 1 when absent or invalid

private:
    void ReadExif(const unsigned char* tiff, std::size_t size);
};

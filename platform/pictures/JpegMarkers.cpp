/*
 * Finds the orientation in a TIFF block: the first two bytes fix the byte order, the offset at
 * byte 4 leads to a directory, and its entries are searched. A failed check leaves the default of
 * 1.
 */
#include "platform/pictures/JpegMarkers.h"

namespace {

constexpr std::uint16_t TagOrientation = 0x0112;
constexpr std::uint16_t TypeShort = 3;
constexpr std::size_t IfdEntrySize = 12;

std::uint32_t Get16(const unsigned char* p, bool motorola)
{
    return motorola ? (std::uint32_t(p[0]) << 8 | p[1]) : (std::uint32_t(p[1]) << 8 | p[0]);
}

std::uint32_t Get32(const unsigned char* p, bool motorola)
{
    return motorola ? (Get16(p, true) << 16 | Get16(p + 2, true))
                    : (Get16(p + 2, false) << 16 | Get16(p, false));
}

} // namespace

TJpegMarkers TJpegMarkers::ReadExifBlock(const unsigned char* tiff, std::size_t size)
{
    TJpegMarkers found;
    found.ReadExif(tiff, size);
    return found;
}

void TJpegMarkers::ReadExif(const unsigned char* tiff, std::size_t size)
{
    if (size < 8)
        return;
    bool motorola = tiff[0] == 'M' && tiff[1] == 'M';
    if (!motorola && !(tiff[0] == 'I' && tiff[1] == 'I'))
        return;
    if (Get16(tiff + 2, motorola) != 42)
        return;
    std::size_t ifd = Get32(tiff + 4, motorola);
    if (ifd > size || size - ifd < 2)
        return;
    std::size_t count = Get16(tiff + ifd, motorola);
    // Dividing the room left avoids a product that could overflow. With size 38 and ifd 8, 28
    // bytes hold 2 whole entries, so a count of 3 is refused.
    if ((size - ifd - 2) / IfdEntrySize < count)
        return;
    for (std::size_t i = 0; i < count; ++i) {
        const unsigned char* entry = tiff + ifd + 2 + i * IfdEntrySize;
        if (Get16(entry, motorola) == TagOrientation && Get16(entry + 2, motorola) == TypeShort) {
            // A SHORT fills the first two bytes of the four-byte value field in either byte order.
            std::uint32_t value = Get16(entry + 8, motorola);
            Orientation = value >= 1 && value <= 8 ? static_cast<std::int32_t>(value) : 1;
        }
    }
}

#include "platform/JpegMarkers.h"

#include <cstring>

namespace {

constexpr unsigned char Soi = 0xD8, Eoi = 0xD9, Sos = 0xDA, App1 = 0xE1;
constexpr std::uint16_t TagOrientation = 0x0112, TagCompression = 0x0103;
constexpr std::uint16_t TagThumbOffset = 0x0201, TagThumbLength = 0x0202;
constexpr std::uint16_t TypeShort = 3, TypeLong = 4;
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

bool IsStandalone(unsigned char marker)
{
    return marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7);
}

bool IsFrame(unsigned char marker)
{
    return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

bool HasJpegStart(const unsigned char* data, std::size_t size)
{
    return size >= 4 && data[0] == 0xFF && data[1] == Soi;
}

// Moves pos past fill bytes onto a marker code; false when the data ends first or the
// byte at pos does not start a marker.
bool NextMarker(const unsigned char* data, std::size_t size, std::size_t& pos, unsigned char& marker)
{
    if (pos >= size || data[pos] != 0xFF)
        return false;
    while (pos < size && data[pos] == 0xFF)
        ++pos;
    if (pos >= size)
        return false;
    marker = data[pos++];
    return true;
}

// Skips entropy-coded data up to the next real marker (not a stuffed zero or a restart).
bool SkipScan(const unsigned char* data, std::size_t size, std::size_t& pos)
{
    while (pos < size) {
        const void* hit = std::memchr(data + pos, 0xFF, size - pos);
        if (!hit)
            return false;
        pos = static_cast<std::size_t>(static_cast<const unsigned char*>(hit) - data);
        if (pos + 1 >= size)
            return false;
        unsigned char next = data[pos + 1];
        if (next == 0xFF)
            ++pos;
        else if (next == 0x00 || IsStandalone(next))
            pos += 2;
        else
            return true;
    }
    return false;
}

} // namespace

TJpegMarkers TJpegMarkers::Read(const unsigned char* data, std::size_t size)
{
    TJpegMarkers found;
    if (!HasJpegStart(data, size))
        return found;
    std::size_t pos = 2;
    unsigned char marker = 0;
    bool exifSeen = false;
    while (NextMarker(data, size, pos, marker) && marker != Sos && marker != Eoi) {
        if (IsStandalone(marker))
            continue;
        if (pos + 2 > size)
            break;
        std::size_t length = Get16(data + pos, true);
        if (length < 2 || pos + length > size)
            break;
        const unsigned char* payload = data + pos + 2;
        std::size_t payloadSize = length - 2;
        if (marker == App1 && !exifSeen && payloadSize >= 6 && std::memcmp(payload, "Exif\0\0", 6) == 0) {
            exifSeen = true;
            found.ReadExif(payload + 6, payloadSize - 6);
            if (found.HasThumbnail())
                found.ThumbnailOffset += static_cast<std::size_t>(payload + 6 - data);
        }
        if (IsFrame(marker) && payloadSize >= 5) {
            found.Height = static_cast<std::int32_t>(Get16(payload + 1, true));
            found.Width = static_cast<std::int32_t>(Get16(payload + 3, true));
        }
        pos += length;
    }
    return found;
}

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
    if ((size - ifd - 2) / IfdEntrySize < count)
        return;
    for (std::size_t i = 0; i < count; ++i) {
        const unsigned char* entry = tiff + ifd + 2 + i * IfdEntrySize;
        if (Get16(entry, motorola) == TagOrientation && Get16(entry + 2, motorola) == TypeShort) {
            std::uint32_t value = Get16(entry + 8, motorola);
            Orientation = value >= 1 && value <= 8 ? static_cast<std::int32_t>(value) : 1;
        }
    }
    std::size_t next = ifd + 2 + count * IfdEntrySize;
    if (size - next >= 4)
        ReadThumbnailIfd(tiff, size, Get32(tiff + next, motorola), motorola);
}

void TJpegMarkers::ReadThumbnailIfd(const unsigned char* tiff, std::size_t size, std::size_t ifd, bool motorola)
{
    if (ifd == 0 || ifd > size || size - ifd < 2)
        return;
    std::size_t count = Get16(tiff + ifd, motorola);
    if ((size - ifd - 2) / IfdEntrySize < count)
        return;
    std::uint64_t offset = 0, length = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const unsigned char* entry = tiff + ifd + 2 + i * IfdEntrySize;
        std::uint32_t tag = Get16(entry, motorola), type = Get16(entry + 2, motorola);
        std::uint32_t value = type == TypeShort ? Get16(entry + 8, motorola)
                            : type == TypeLong  ? Get32(entry + 8, motorola) : 0;
        if (tag == TagCompression && value != 6)
            return; // an uncompressed (TIFF strip) thumbnail is not a JPEG
        if (tag == TagThumbOffset)
            offset = value;
        if (tag == TagThumbLength)
            length = value;
    }
    if (length < 4 || offset + length > size || !HasJpegStart(tiff + offset, static_cast<std::size_t>(length)))
        return;
    ThumbnailOffset = static_cast<std::size_t>(offset);
    ThumbnailLength = static_cast<std::size_t>(length);
}

bool TJpegMarkers::IsComplete(const unsigned char* data, std::size_t size)
{
    if (!HasJpegStart(data, size))
        return false;
    std::size_t pos = 2;
    unsigned char marker = 0;
    while (NextMarker(data, size, pos, marker)) {
        if (marker == Eoi)
            return true;
        if (IsStandalone(marker))
            continue;
        if (pos + 2 > size)
            return false;
        std::size_t length = Get16(data + pos, true);
        if (length < 2 || pos + length > size)
            return false;
        pos += length;
        if (marker == Sos && !SkipScan(data, size, pos))
            return false;
    }
    return false;
}

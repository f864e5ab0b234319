#include "platform/pictures/JpegScans.h"

#include <cstring>

namespace {

constexpr unsigned char Marker = 0xFF;
constexpr unsigned char StartOfScan = 0xDA;
constexpr unsigned char EndOfImage = 0xD9;

bool IsRestart(unsigned char code) { return code >= 0xD0 && code <= 0xD7; }

// The next marker at or after p that ends entropy data: not a stuffed byte, a restart marker
// or fill; End when there is none.
const unsigned char* NextMarker(const unsigned char* p, const unsigned char* end)
{
    while (p < end) {
        p = static_cast<const unsigned char*>(std::memchr(p, Marker, std::size_t(end - p)));
        if (!p || end - p < 2)
            return end;
        const unsigned char code = p[1];
        if (code != 0x00 && code != Marker && !IsRestart(code))
            return p;
        ++p;
    }
    return end;
}

// A scan is needed when it carries DC coefficients, or the AC coefficients of a component
// the decode uses them of; a component identifier the frame lacks is left to the decoder.
bool Needed(const unsigned char* header, unsigned components, const TJpegScans::TNeedsAc& needsAc)
{
    const unsigned spectralStart = header[5 + 2 * components];
    if (spectralStart == 0)
        return true;
    for (unsigned i = 0; i < components; ++i)
        if (needsAc(header[5 + 2 * i]))
            return true;
    return false;
}

} // namespace

TJpegScans TJpegScans::Needed(const unsigned char* From, const unsigned char* End, const TNeedsAc& NeedsAc)
{
    TJpegScans found;
    const unsigned char* kept = From;
    const unsigned char* p = From;
    for (;;) {
        const unsigned char* marker = NextMarker(p, End);
        if (End - marker < 4 || marker[1] == EndOfImage)
            break;
        const std::size_t length = std::size_t(marker[2]) << 8 | marker[3];
        if (length < 2 || std::size_t(End - marker) - 2 < length)
            break;
        p = marker + 2 + length;
        if (marker[1] != StartOfScan)
            continue;
        ++found.Scans;
        if (length < 6 || length != 6 + 2 * std::size_t(marker[4]))
            break;
        const unsigned components = marker[4];
        if (::Needed(marker, components, NeedsAc))
            continue;
        ++found.Dropped;
        found.Spans.push_back({kept, std::size_t(marker - kept)});
        kept = p = NextMarker(p, End);
    }
    found.Spans.push_back({kept, std::size_t(End - kept)});
    return found;
}

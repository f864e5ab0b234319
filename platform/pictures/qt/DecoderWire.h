#pragma once
// What the kiosk and a decoder process say to one another over their socket pair: one request
// with the picture's descriptor, one reply with the pixels' sealed memory file. Both sides are
// built from the same tree; the version is checked anyway, so a stray decoder of another build
// is treated as one that does not work.
#include <cstdint>

namespace DecoderWire {

constexpr std::uint32_t Version = 0x4b440002;

enum class Kind : std::uint32_t {
    Info,  // the size as drawn and the alpha channel, no pixels
    Fit,   // the pixels at the size a Proportional box of Width x Height draws the picture
    Exact, // the pixels at exactly Width x Height
    Full,  // the whole picture, upright
    // The pixels at the size the kiosk names once the decoder has told it the size as drawn:
    // the decoder asks with a Header reply, the kiosk answers with a Target.
    Sized,
    Target,
    // The kiosk's answer to a decoder asking for a share of the budget mid-request.
    Granted,
    Refused,
};

struct Request {
    std::uint32_t Version = DecoderWire::Version;
    Kind What = Kind::Info;
    std::int32_t Width = 0;
    std::int32_t Height = 0;
    std::int32_t AllocationLimitMb = 0; // the toolkit's allocation limit of the kiosk
    // Set when the bytes are still arriving: their size. A second descriptor then comes
    // along, the page on which the kiosk announces how many are in (GrowingMemory).
    std::int64_t Bytes = 0;
    char Format[16] = {};               // the decoder's name, from the extension
};

// The decoder's answer; or, with NeedBytes set, its question for a share of the budget before
// it decodes, which the kiosk answers with a Request of kind Granted or Refused; or, with
// Header set, its question for the size to decode at, answered with a Target or Refused.
struct Reply {
    std::uint32_t Version = DecoderWire::Version;
    std::int64_t NeedBytes = 0;
    std::int32_t Header = 0;   // 1: a Sized request's question, with the size as drawn
    std::int32_t Decoded = 0;  // 1: the picture decoded (and for pixels, a memory file came along)
    std::int32_t DrawnWidth = 0;
    std::int32_t DrawnHeight = 0;
    std::int32_t HasAlpha = 0;
    std::int32_t Width = 0; // the pixels: size, bytes per line, toolkit image format
    std::int32_t Height = 0;
    std::int32_t Stride = 0;
    std::int32_t Format = 0;
    char Problem[200] = {}; // why it did not decode
};

} // namespace DecoderWire

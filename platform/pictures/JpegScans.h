#pragma once
// The scans of a progressive JPEG that a small decode needs. Decoded at an eighth of its size,
// a component gives one pixel per block, made of the block's DC coefficient alone; the scans
// that carry only such a component's AC coefficients (most of a progressive file) are then
// passed over unread by the entropy decoder, and the pixels are the same. Read defensively
// from an untrusted buffer: nothing outside [from, end) is touched, and anything the parse
// does not understand is kept for the decoder to judge.
#include <cstddef>
#include <functional>
#include <vector>

class TJpegScans {
public:
    struct TSpan {
        const unsigned char* Data;
        std::size_t Size;
    };
    // True when the decode uses the AC coefficients of the component with that identifier.
    using TNeedsAc = std::function<bool(int ComponentId)>;

    // From (the entropy data of the scan whose header the decoder has just read) to End: the
    // spans to feed the decoder, in order, without the AC scans nobody needs.
    static TJpegScans Needed(const unsigned char* From, const unsigned char* End, const TNeedsAc& NeedsAc);

    std::vector<TSpan> Spans;
    int Scans = 0;   // scan headers met, kept or not
    int Dropped = 0; // of which passed over
};

#pragma once
// Huffman decoding of a baseline JPEG's blocks from its entropy-coded data with the stuffed
// bytes taken out, read at any bit position (the data padded with zero bytes past its end).
// The values are those libjpeg decodes: the DC difference, and the AC coefficients in natural
// order, a run past the block's end landing on its last coefficient as in libjpeg.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

class THuffmanTable {
public:
    // From a table's counts of codes of each length (Counts[1..16]) and its symbols; false for
    // a table libjpeg refuses (more codes than fit, more than 256 symbols, a DC symbol above 15).
    bool Build(const std::uint8_t* Counts, const std::uint8_t* Symbols, bool Dc);

    // The symbol of the code at the top of Bits and its length; false for no code of the table.
    bool Decode(std::uint32_t Bits, int& Length, int& Symbol) const
    {
        const std::uint32_t fast = Fast[Bits >> (32 - FastBits)];
        if (fast != 0) {
            Length = int(fast & 0xFF);
            Symbol = int(fast >> 8);
            return true;
        }
        for (int length = FastBits + 1; length <= 16; ++length) {
            const std::int32_t code = std::int32_t(Bits >> (32 - length));
            if (code <= MaxCode[length]) {
                Length = length;
                Symbol = Values[code + Offset[length]];
                return true;
            }
        }
        return false;
    }

private:
    static constexpr int FastBits = 10;
    std::uint32_t Fast[1 << FastBits]{}; // length | symbol << 8 for codes this short, else 0
    std::int32_t MaxCode[17]{};          // the last code of each length, -1 for none
    std::int32_t Offset[17]{};           // from a code of that length to its symbol's index
    std::uint8_t Values[256]{};
};

// The 32 bits from bit Position of Data on.
inline std::uint32_t PeekBits(const std::uint8_t* Data, std::uint64_t Position)
{
    std::uint64_t word;
    std::memcpy(&word, Data + (Position >> 3), sizeof word);
    if constexpr (std::endian::native == std::endian::little)
        word = __builtin_bswap64(word);
    return std::uint32_t((word << (Position & 7)) >> 32);
}

// The coefficients a block's reduced decode keeps besides its DC: none, or those a 2 x 2
// inverse transform reads (rows and columns 0, 1, 3, 5 and 7).
enum class TKeep { DcOnly, TwoByTwo };
constexpr int TwoByTwoSlots = 25;

// Where coefficient Natural (row * 8 + column) is kept for TKeep::TwoByTwo; -1 when it is not.
int TwoByTwoSlot(int Natural);

// Decodes one block at Position, advancing it. Out[0] gets the DC difference and, for
// TwoByTwo, Out[1..24] the kept AC coefficients (slot 0 of that layout is the DC). False for
// a code the tables do not hold. Reads no further than 248 bytes past Position.
bool DecodeBlock(const std::uint8_t* Data, std::uint64_t& Position, const THuffmanTable& Dc,
                 const THuffmanTable& Ac, TKeep Keep, std::int16_t* Out);

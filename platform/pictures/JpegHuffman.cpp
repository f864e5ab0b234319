#include "platform/pictures/JpegHuffman.h"

#include <cstring>

namespace {

// Zigzag position to natural position; a run that passes the last coefficient lands on it,
// as libjpeg's table does for damaged data.
constexpr int NaturalOrder[64 + 16] = {
    0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,  12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13,
    6,  7,  14, 21, 28, 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51, 58, 59, 52, 45, 38, 31,
    39, 46, 53, 60, 61, 54, 47, 55, 62, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63};

constexpr int KeptIndex(int i)
{
    return i == 0 ? 0 : i == 1 ? 1 : i == 3 ? 2 : i == 5 ? 3 : i == 7 ? 4 : -1;
}

constexpr int SlotOf(int natural)
{
    const int row = KeptIndex(natural / 8), column = KeptIndex(natural % 8);
    return row < 0 || column < 0 ? -1 : row * 5 + column;
}

struct TSlots {
    int OfZigzag[64 + 16];
    constexpr TSlots() : OfZigzag()
    {
        for (int k = 0; k < 64 + 16; ++k)
            OfZigzag[k] = SlotOf(NaturalOrder[k]);
    }
};

inline int Extend(std::uint32_t bits, int size)
{
    const int value = int(bits);
    return value < (1 << (size - 1)) ? value - (1 << size) + 1 : value;
}

} // namespace

int TwoByTwoSlot(int Natural)
{
    return SlotOf(Natural);
}

bool THuffmanTable::Build(const std::uint8_t* Counts, const std::uint8_t* Symbols, bool Dc)
{
    int total = 0;
    for (int length = 1; length <= 16; ++length)
        total += Counts[length];
    if (total > 256)
        return false;
    for (int i = 0; i < total; ++i)
        if (Dc && Symbols[i] > 15)
            return false;
    std::memcpy(Values, Symbols, std::size_t(total));
    std::memset(Fast, 0, sizeof Fast);
    std::int32_t code = 0;
    int p = 0;
    for (int length = 1; length <= 16; ++length) {
        // No code may be all ones, nor need more bits than its length. Checked before the codes
        // of this length are spread, as too many of them would spread past the lookup table.
        if (code + Counts[length] >= (std::int32_t(1) << length))
            return false;
        Offset[length] = p - code;
        for (int i = 0; i < Counts[length]; ++i, ++p, ++code)
            if (length <= FastBits) {
                const int spread = FastBits - length;
                for (int fill = 0; fill < (1 << spread); ++fill)
                    Fast[(code << spread) | fill] = std::uint32_t(length) | std::uint32_t(Symbols[p]) << 8;
            }
        MaxCode[length] = Counts[length] ? code - 1 : -1;
        code <<= 1;
    }
    return true;
}

bool DecodeBlock(const std::uint8_t* Data, std::uint64_t& Position, const THuffmanTable& Dc,
                 const THuffmanTable& Ac, TKeep Keep, std::int16_t* Out)
{
    static constexpr TSlots Slots;
    std::uint32_t bits = PeekBits(Data, Position);
    int length = 0, symbol = 0;
    if (!Dc.Decode(bits, length, symbol))
        return false;
    Out[0] = std::int16_t(symbol ? Extend((bits << length) >> (32 - symbol), symbol) : 0);
    Position += std::uint64_t(length + symbol);
    const bool keeps = Keep == TKeep::TwoByTwo;
    if (keeps)
        std::memset(Out + 1, 0, sizeof(std::int16_t) * (TwoByTwoSlots - 1));
    for (int k = 1; k < 64; ++k) {
        bits = PeekBits(Data, Position);
        if (!Ac.Decode(bits, length, symbol))
            return false;
        const int run = symbol >> 4, size = symbol & 15;
        if (size == 0) {
            Position += std::uint64_t(length);
            if (run != 15)
                break;
            k += 15;
            continue;
        }
        k += run;
        if (keeps) {
            const int slot = Slots.OfZigzag[k];
            if (slot > 0)
                Out[slot] = std::int16_t(Extend((bits << length) >> (32 - size), size));
        }
        Position += std::uint64_t(length + size);
    }
    return true;
}

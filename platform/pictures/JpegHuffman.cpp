/*
 * Builds the tables that decode a JPEG's Huffman codes and the map from zigzag positions to the 25
 * coefficients a 2 x 2 transform keeps. Build fills a lookup by the next 10 bits, plus the last
 * code and symbol offset of each length. Decode answers from the lookup when code and value fit in
 * it together, and otherwise Slow finishes the work. Build must have returned true before either
 * is used.
 */
#include "platform/pictures/JpegHuffman.h"

#include <array>
#include <cstring>
#include <utility>

namespace {

// Zigzag position to natural position; a run that passes the last coefficient lands on it,
// as libjpeg's table does for damaged data.
constexpr int NaturalOrder[64 + 16] = {
    0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,  12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13,
    6,  7,  14, 21, 28, 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51, 58, 59, 52, 45, 38, 31,
    39, 46, 53, 60, 61, 54, 47, 55, 62, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63};

// The rows and columns a 2 x 2 inverse transform reads.
constexpr int Kept[5] = {0, 1, 3, 5, 7};

constexpr int KeptIndex(int i)
{
    for (int k = 0; k < 5; ++k)
        if (Kept[k] == i)
            return k;
    return -1;
}

// Natural 24 is row 3, column 0, kept as indexes 2 and 0, so slot 10; natural 10 is in column 2,
// which is not kept, so -1.
constexpr int SlotOf(int natural)
{
    const int row = KeptIndex(natural / 8), column = KeptIndex(natural % 8);
    return row < 0 || column < 0 ? -1 : row * 5 + column;
}

constexpr std::int8_t SlotsOfZigzag(int k)
{
    return std::int8_t(SlotOf(NaturalOrder[k]));
}

template <std::size_t... K>
constexpr auto SlotTable(std::index_sequence<K...>)
{
    return std::array<std::int8_t, sizeof...(K)>{SlotsOfZigzag(int(K))...};
}

// A clear top bit means a negative value: with size 3, bits 101 give 5 and 010 gives 2 - 8 + 1 =
// -5. Size must be at least 1.
inline int ExtendBits(std::uint32_t bits, int size)
{
    const int value = int(bits);
    return value < (1 << (size - 1)) ? value - (1 << size) + 1 : value;
}

} // namespace

const std::array<std::int8_t, 64 + 16> TwoByTwoSlotOfZigzag = SlotTable(std::make_index_sequence<64 + 16>());

int TwoByTwoNatural(int Slot)
{
    return Kept[Slot / 5] * 8 + Kept[Slot % 5];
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
    // Values holds 256 symbols, hence the check of the total first. A table refused after this
    // point is partly overwritten.
    std::memcpy(Values, Symbols, std::size_t(total));
    std::memset(Fast, 0, sizeof Fast);
    std::int32_t code = 0;
    int p = 0;
    for (int length = 1; length <= 16; ++length) {
        // No code may be all ones, nor need more bits than its length. Checked before the codes
        // of this length are spread, as too many of them would spread past the lookup table.
        if (code + Counts[length] >= (std::int32_t(1) << length))
            return false;
        // Taken before the loop moves both on. After two codes of length 2 (00 and 01), length 3
        // starts at code 100 with p = 2, so the offset is -2 and code 4 finds symbol 2.
        Offset[length] = p - code;
        for (int i = 0; i < Counts[length]; ++i, ++p, ++code)
            if (length <= FastBits)
                Spread(code, length, Symbols[p]);
        // Codes are never negative, so -1 makes the search in Slow pass over a length without
        // codes.
        MaxCode[length] = Counts[length] ? code - 1 : -1;
        code <<= 1;
    }
    return true;
}

void THuffmanTable::Spread(std::int32_t Code, int Length, std::uint8_t Symbol)
{
    const int length = Length, spread = FastBits - length, size = Symbol & 15;
    const std::uint32_t symbol = Symbol;
    for (int fill = 0; fill < (1 << spread); ++fill) {
        std::uint32_t entry = std::uint32_t(length) | symbol << 8;
        // Code and value fit in the lookup together: a 3-bit code with size 2 leaves 7 fill bits,
        // whose top two are the value.
        if (length + size <= FastBits) {
            const std::uint32_t bits = std::uint32_t(fill >> (spread - size)) & ((1u << size) - 1);
            const int value = size ? ExtendBits(bits, size) : 0;
            entry = std::uint32_t(length + size) | Whole | symbol << 8 |
                    std::uint32_t(std::uint16_t(std::int16_t(value))) << 16;
        }
        Fast[(Code << spread) | fill] = entry;
    }
}

bool THuffmanTable::Slow(std::uint32_t Bits, std::uint32_t Entry, int& Taken, int& Symbol, int& Value) const
{
    int length = 0;
    if (Entry != 0) {
        length = int(Entry & 31);
        Symbol = int((Entry >> 8) & 0xFF);
    } else {
        for (length = FastBits + 1; length <= 16; ++length) {
            const std::int32_t code = std::int32_t(Bits >> (32 - length));
            // Codes of one length are consecutive, and the start of a longer code lies above them,
            // so the first length that passes this test is the right one.
            if (code <= MaxCode[length]) {
                Symbol = Values[code + Offset[length]];
                break;
            }
        }
        if (length > 16)
            return false;
    }
    // At most 16 + 15 bits, so Bits holds both. Size 0 is kept apart because a shift by 32 is
    // undefined.
    const int size = Symbol & 15;
    Value = size ? ExtendBits((Bits << length) >> (32 - size), size) : 0;
    Taken = length + size;
    return true;
}

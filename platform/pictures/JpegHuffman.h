#pragma once
// Huffman decoding of a baseline JPEG's blocks from its entropy-coded data with the stuffed
// bytes taken out, read at any bit position (the data padded with zero bytes past its end).
// The values are those libjpeg decodes: the DC difference, and the AC coefficients in natural
// order, a run past the block's end landing on its last coefficient as in libjpeg.
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

class THuffmanTable {
public:
    // From a table's counts of codes of each length (Counts[1..16]) and its symbols; false for
    // a table libjpeg refuses (more codes than fit, more than 256 symbols, a DC symbol above 15).
    bool Build(const std::uint8_t* Counts, const std::uint8_t* Symbols, bool Dc);

    // A code at the top of Bits, decoded: its symbol (run << 4 | size), the value of its size
    // bits that follow it, and the bits both take. False for no code of the table.
    bool Decode(std::uint32_t Bits, int& Taken, int& Symbol, int& Value) const
    {
        const std::uint32_t fast = Fast[Bits >> (32 - FastBits)];
        if (fast & Whole) {
            Taken = int(fast & 31);
            Symbol = int((fast >> 8) & 0xFF);
            Value = std::int16_t(fast >> 16);
            return true;
        }
        return Slow(Bits, fast, Taken, Symbol, Value);
    }

private:
    static constexpr int FastBits = 10;
    static constexpr std::uint32_t Whole = 32; // the entry holds the value too
    bool Slow(std::uint32_t Bits, std::uint32_t Entry, int& Taken, int& Symbol, int& Value) const;
    void Spread(std::int32_t Code, int Length, std::uint8_t Symbol);

    // For the next FastBits bits: 0 for a longer code; else the bits taken (the code's, and
    // with Whole its value's too), the symbol << 8, and with Whole the value << 16.
    std::uint32_t Fast[1 << FastBits]{};
    std::int32_t MaxCode[17]{}; // the last code of each length, -1 for none
    std::int32_t Offset[17]{};  // from a code of that length to its symbol's index
    std::uint8_t Values[256]{};
};

// Reads bits from any bit of Data on: the next 32 bits always at hand, loaded four bytes at a
// time ahead of the codes that take them.
class TBitReader {
public:
    TBitReader(const std::uint8_t* Data, std::uint64_t Position) : Bytes(Data) { Seek(Position); }

    void Seek(std::uint64_t Position)
    {
        Next = Position >> 3;
        Buffer = 0;
        Count = 0;
        Fill();
        Skip(int(Position & 7));
        Fill();
    }
    // The bit the next code starts at.
    std::uint64_t Position() const { return Next * 8 - std::uint64_t(Count); }
    // The next 32 bits.
    std::uint32_t Peek() const { return std::uint32_t(Buffer >> 32); }
    // Takes Bits (at most 32) and loads more once fewer than 32 are at hand.
    void Skip(int Bits)
    {
        Buffer <<= Bits;
        Count -= Bits;
        Fill();
    }

private:
    void Fill()
    {
        if (Count > 32)
            return;
        std::uint32_t word;
        std::memcpy(&word, Bytes + Next, sizeof word);
        if constexpr (std::endian::native == std::endian::little)
            word = __builtin_bswap32(word);
        Buffer |= std::uint64_t(word) << (32 - Count);
        Next += 4;
        Count += 32;
    }

    const std::uint8_t* Bytes;
    std::uint64_t Next = 0;   // the next byte to load
    std::uint64_t Buffer = 0; // Count bits at its top, zeros below
    int Count = 0;
};

// The coefficients a block's reduced decode keeps besides its DC: none, or those a 2 x 2
// inverse transform reads (rows and columns 0, 1, 3, 5 and 7).
enum class TKeep { DcOnly, TwoByTwo };
constexpr int TwoByTwoSlots = 25;

// The coefficient (row * 8 + column) kept in slot Slot of TKeep::TwoByTwo.
int TwoByTwoNatural(int Slot);

// Where zigzag position K (0 to 79: a run past the last coefficient lands on it, as in
// libjpeg) is kept for TKeep::TwoByTwo; 0 or less when it is not.
extern const std::array<std::int8_t, 64 + 16> TwoByTwoSlotOfZigzag;

// Decodes one block from Bits. Out[0] gets the DC difference and, for TwoByTwo, Out[1..24]
// the kept AC coefficients (slot 0 of that layout is the DC). False for a code the tables do
// not hold. Reads no further than 248 bytes past where it starts.
inline bool DecodeBlock(TBitReader& Bits, const THuffmanTable& Dc, const THuffmanTable& Ac, TKeep Keep,
                        std::int16_t* Out)
{
    int taken = 0, symbol = 0, value = 0;
    if (!Dc.Decode(Bits.Peek(), taken, symbol, value))
        return false;
    Out[0] = std::int16_t(value);
    Bits.Skip(taken);
    const bool keeps = Keep == TKeep::TwoByTwo;
    if (keeps)
        std::memset(Out + 1, 0, sizeof(std::int16_t) * (TwoByTwoSlots - 1));
    for (int k = 1; k < 64; ++k) {
        if (!Ac.Decode(Bits.Peek(), taken, symbol, value))
            return false;
        Bits.Skip(taken);
        const int run = symbol >> 4;
        if ((symbol & 15) == 0) {
            if (run != 15)
                break;
            k += 15;
            continue;
        }
        k += run;
        if (keeps && TwoByTwoSlotOfZigzag[k] > 0)
            Out[TwoByTwoSlotOfZigzag[k]] = std::int16_t(value);
    }
    return true;
}

#pragma once
// The one entropy-coded stream of a baseline JPEG decoded on several threads at once. A JPEG
// without restart markers cannot be cut where its blocks begin, but Huffman codes find their
// way: a thread that starts decoding at a guessed bit soon decodes the very MCUs one coming
// from the start does, and from the first MCU boundary both reach, all that follows is the
// same. So each thread decodes a stretch from a guess, remembering where every MCU began;
// the stretches are then joined in order at the first boundary the true decoding shares with
// each, and whatever lies before it is decoded again, in order, by the joining thread. The
// values are exactly those decoded from the start; anything irregular (a code no table holds,
// a marker or the end of the data before the last MCU) fails the decode, for libjpeg to judge.
// Read defensively: nothing outside the data (and the padding of its clean copy) is touched.
#include "platform/pictures/JpegHuffman.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class TJpegStretches {
public:
    struct TBlock {
        const THuffmanTable* Dc;
        const THuffmanTable* Ac;
        TKeep Keep;
        int Component; // 0 to 3: whose DC prediction it follows
    };
    struct TFrame {
        std::vector<TBlock> Blocks; // of one MCU, in order
        std::int64_t Mcus = 0;      // in the scan
    };
    // Waits until the first Bytes bytes of the data are in; how many are (all of them once
    // all are), -1 when they will not come. Called on the decoding thread only.
    using TArrived = std::function<std::int64_t(std::int64_t Bytes)>;
    using TStop = std::function<bool()>;

    // A run of consecutive MCUs' values, each MCU's one after another (every block's DC
    // difference, then for a TwoByTwo block its kept coefficients), with the DC predictions
    // at its first MCU.
    struct TPiece {
        const std::int16_t* Values;
        std::int64_t First;
        std::int64_t Count;
        std::int64_t Predictions[4];
    };

    TJpegStretches();
    ~TJpegStretches();
    TJpegStretches(const TJpegStretches&) = delete;
    TJpegStretches& operator=(const TJpegStretches&) = delete;

    // How many values one MCU of the frame keeps.
    static int ValuesPerMcu(const TFrame& Frame);
    // What a decode of Bytes bytes on Threads threads holds at most, besides its threads.
    static std::int64_t Need(const TFrame& Frame, std::int64_t Bytes, int Threads);

    // Decodes Data[0..Size) (the data after the scan's header to the file's end), reading
    // behind Arrived, on up to Threads threads in stretches of at least MinStretch bytes.
    // False when the data are irregular or Stop said so.
    bool Decode(const TFrame& Frame, const unsigned char* Data, std::size_t Size, const TArrived& Arrived,
                const TStop& Stop, int Threads, std::size_t MinStretch);

    // After a decode: every MCU of the frame, in order.
    const std::vector<TPiece>& Pieces() const { return Joined; }

private:
    struct TStretch;
    struct TShared;

    bool Join(const TFrame& Frame, TShared& Shared, const TStop& Stop);
    void Predict(const TFrame& Frame);

    std::vector<std::unique_ptr<TStretch>> Parts;
    std::unique_ptr<TStretch> Own; // what the joining thread decoded itself
    std::vector<TPiece> Joined;
};

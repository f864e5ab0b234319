#include "platform/pictures/JpegStretches.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <optional>
#include <new>
#include <system_error>
#include <thread>

namespace {

// Bytes one block can take at most: 64 codes of 16 bits with 15 more each.
constexpr std::size_t BlockBytes = 248;
constexpr std::size_t PeekBytes = 8;
// How much of the data is taken in at a time while it arrives.
constexpr std::size_t Piece = 256 * 1024;
// MCUs a stretch takes from the shared allowance at a time.
constexpr std::int64_t Allowance = 1024;

std::size_t McuBytes(const TJpegStretches::TFrame& frame)
{
    return frame.Blocks.size() * BlockBytes + PeekBytes;
}

} // namespace

// The data with its stuffed bytes taken out, filled by the decoding thread as they arrive
// while the stretches read behind it.
struct TJpegStretches::TShared {
    std::unique_ptr<std::uint8_t[]> Clean;
    std::atomic<std::size_t> Ready{0}; // clean bytes in
    std::atomic<bool> Done{false};     // all in: End is the clean data's length
    std::size_t End = 0;
    std::atomic<bool> Abort{false};
    std::atomic<std::int64_t> Left{0}; // MCUs all stretches together may still keep
    std::atomic<int> Running{0};
    std::mutex Lock;
    std::condition_variable Changed;

    void Publish(std::size_t ready, bool done)
    {
        {
            std::lock_guard<std::mutex> hold(Lock);
            Ready.store(ready, std::memory_order_release);
            if (done)
                Done.store(true, std::memory_order_release);
        }
        Changed.notify_all();
    }

    // Until the clean bytes reach Bytes or all are in; false once the decode is given up.
    bool WaitFor(std::size_t bytes)
    {
        if (Ready.load(std::memory_order_acquire) >= bytes || Done.load(std::memory_order_acquire))
            return !Abort.load(std::memory_order_relaxed);
        std::unique_lock<std::mutex> hold(Lock);
        Changed.wait(hold, [&] { return Abort || Done || Ready >= bytes; });
        return !Abort;
    }
};

struct TJpegStretches::TStretch {
    std::uint64_t From = 0;                 // the bit it starts at: a guess but for the first
    std::uint64_t To = UINT64_MAX;          // it begins no MCU at or past this bit
    std::vector<std::uint64_t> Starts;      // the bit each MCU began at
    std::vector<std::int16_t> Values;
    std::uint64_t End = 0;                  // the bit after its last MCU
    std::int64_t Allowed = 0;

    // Decodes one MCU from Bits onto the values; false (the values as they were) for a code
    // no table holds.
    bool Take(const TFrame& frame, TBitReader& bits, int perMcu)
    {
        const std::size_t at = Values.size();
        Values.resize(at + std::size_t(perMcu));
        std::int16_t* out = Values.data() + at;
        for (const TBlock& block : frame.Blocks) {
            if (!DecodeBlock(bits, *block.Dc, *block.Ac, block.Keep, out)) {
                Values.resize(at);
                return false;
            }
            out += block.Keep == TKeep::TwoByTwo ? TwoByTwoSlots : 1;
        }
        return true;
    }

    void Run(const TFrame& frame, TShared& shared, bool first, int perMcu)
    {
        const std::size_t mcuBytes = McuBytes(frame);
        std::uint64_t position = From;
        End = From;
        std::size_t ready = 0;
        bool done = false;
        std::optional<TBitReader> bits;
        while (position < To) {
            // The shared state is looked at only when the bytes in hand are not enough.
            if (!done && std::size_t(position >> 3) + mcuBytes > ready) {
                if (!shared.WaitFor(std::size_t(position >> 3) + mcuBytes))
                    break;
                ready = shared.Ready.load(std::memory_order_acquire);
                done = shared.Done.load(std::memory_order_acquire);
                if (shared.Abort.load(std::memory_order_relaxed))
                    break;
                bits.emplace(shared.Clean.get(), position);
            }
            if (done && position >= std::uint64_t(shared.End) * 8)
                break;
            if (Allowed == 0) {
                if (shared.Left.fetch_sub(Allowance) < Allowance)
                    break;
                Allowed = Allowance;
            }
            const std::uint64_t start = position;
            if (!Take(frame, *bits, perMcu)) {
                if (first)
                    break;
                // A guess gone wrong: guess again a byte further on.
                Starts.clear();
                Values.clear();
                position = ((start >> 3) + 1) << 3;
                End = position;
                bits->Seek(position);
                continue;
            }
            position = bits->Position();
            if (done && position > std::uint64_t(shared.End) * 8) {
                Values.resize(Values.size() - std::size_t(perMcu));
                break;
            }
            Starts.push_back(start);
            End = position;
            --Allowed;
            if ((Allowed & 255) == 0 && shared.Abort.load(std::memory_order_relaxed))
                break;
        }
    }
};

TJpegStretches::TJpegStretches() = default;
TJpegStretches::~TJpegStretches() = default;

int TJpegStretches::ValuesPerMcu(const TFrame& Frame)
{
    int values = 0;
    for (const TBlock& block : Frame.Blocks)
        values += block.Keep == TKeep::TwoByTwo ? TwoByTwoSlots : 1;
    return values;
}

std::int64_t TJpegStretches::Need(const TFrame& Frame, std::int64_t Bytes, int Threads)
{
    const std::int64_t perMcu = std::int64_t(ValuesPerMcu(Frame)) * 2 + 8;
    // The clean copy; the stretches keep at most twice the frame's MCUs between them, and the
    // joining thread at most the frame's.
    return Bytes + std::int64_t(McuBytes(Frame)) * 2 +
           (3 * Frame.Mcus + Allowance * Threads) * perMcu * 3 / 2;
}

bool TJpegStretches::Decode(const TFrame& Frame, const unsigned char* Data, std::size_t Size,
                            const TArrived& Arrived, const TStop& Stop, int Threads, std::size_t MinStretch)
{
    Parts.clear();
    Joined.clear();
    Own = std::make_unique<TStretch>();
    if (Frame.Blocks.empty() || Frame.Mcus <= 0 || Size == 0)
        return false;
    const int perMcu = ValuesPerMcu(Frame);
    const std::size_t pad = McuBytes(Frame) * 2;
    // Lives only while the stretches are decoded and joined: the pieces point into the
    // stretches' values, not into the clean copy.
    const auto held = std::make_unique<TShared>();
    TShared& shared = *held;
    shared.Clean.reset(new (std::nothrow) std::uint8_t[Size + pad]);
    if (!shared.Clean)
        return false;
    shared.Left = 2 * Frame.Mcus + Allowance * Threads;

    const int count = int(std::clamp<std::size_t>(Size / std::max<std::size_t>(MinStretch, 1), 1, std::size_t(std::max(Threads, 1))));
    // A stretch's share of the MCUs, and a quarter more, is kept in place from the start.
    const std::size_t expected = std::size_t(Frame.Mcus / count + Frame.Mcus / (4 * count) + 1);
    for (int i = 0; i < count; ++i) {
        auto part = std::make_unique<TStretch>();
        part->Starts.reserve(expected);
        part->Values.reserve(expected * std::size_t(perMcu));
        part->From = std::uint64_t(Size / std::size_t(count) * std::size_t(i)) * 8;
        if (i > 0)
            Parts.back()->To = part->From;
        Parts.push_back(std::move(part));
    }
    std::vector<std::thread> threads;
    threads.reserve(Parts.size());
    bool failed = false;
    for (std::size_t i = 0; i < Parts.size() && !failed; ++i) {
        ++shared.Running;
        try {
            threads.emplace_back([this, i, &Frame, &shared, perMcu] {
                try {
                    Parts[i]->Run(Frame, shared, i == 0, perMcu);
                } catch (const std::bad_alloc&) {
                    shared.Abort = true;
                }
                {
                    std::lock_guard<std::mutex> hold(shared.Lock);
                    --shared.Running;
                }
                shared.Changed.notify_all();
            });
        } catch (const std::system_error&) {
            --shared.Running;
            failed = true;
        }
    }

    // Takes the stuffing out as the bytes come: 0xFF 0x00 is 0xFF, 0xFF and anything else is
    // a marker, the data's end. Fill bytes (0xFF 0xFF) end the data too: libjpeg's fast path
    // takes them for a marker and keeps coefficients it decoded from zeros past them.
    std::uint8_t* clean = shared.Clean.get();
    std::size_t in = 0, out = 0;
    bool ended = false;
    while (!ended && !failed) {
        const std::int64_t arrived = Arrived(std::int64_t(std::min(Size, in + Piece)));
        if (arrived < 0 || (Stop && Stop())) {
            failed = true;
            break;
        }
        const std::size_t all = std::min(Size, std::size_t(arrived));
        // A 0xFF is read only with the byte after it. Only the last one waits, so every round
        // takes in all but at most one byte and the next asks for more.
        std::size_t upTo = all;
        if (upTo < Size && upTo > in && Data[upTo - 1] == 0xFF)
            --upTo;
        while (in < upTo) {
            const auto* mark = static_cast<const unsigned char*>(std::memchr(Data + in, 0xFF, upTo - in));
            const std::size_t plain = (mark ? std::size_t(mark - Data) : upTo) - in;
            std::memcpy(clean + out, Data + in, plain);
            in += plain;
            out += plain;
            if (!mark)
                break;
            const std::size_t next = in + 1;
            if (next >= all || Data[next] != 0x00) {
                ended = true;
                break;
            }
            clean[out++] = 0xFF;
            in = next + 1;
        }
        if (in >= Size)
            ended = true;
        if (ended) {
            std::memset(clean + out, 0, pad);
            shared.End = out;
        }
        shared.Publish(out, ended);
    }
    if (failed) {
        shared.Abort = true;
        shared.Publish(out, false);
    }
    {
        std::unique_lock<std::mutex> hold(shared.Lock);
        while (shared.Running > 0)
            if (!shared.Changed.wait_for(hold, std::chrono::milliseconds(5), [&] { return shared.Running == 0; }) &&
                Stop && Stop()) {
                shared.Abort = true;
                failed = true;
                shared.Changed.notify_all();
            }
    }
    for (std::thread& thread : threads)
        thread.join();
    if (failed || shared.Abort)
        return false;
    try {
        if (!Join(Frame, shared, Stop))
            return false;
    } catch (const std::bad_alloc&) {
        return false;
    }
    Predict(Frame);
    return true;
}

bool TJpegStretches::Join(const TFrame& Frame, TShared& Shared, const TStop& Stop)
{
    struct TRun {
        const TStretch* From;
        std::size_t First;
        std::int64_t Count;
    };
    const int perMcu = ValuesPerMcu(Frame);
    const std::uint64_t end = std::uint64_t(Shared.End) * 8;
    std::vector<TRun> runs;
    const TStretch& first = *Parts.front();
    runs.push_back({&first, 0, std::int64_t(first.Starts.size())});
    std::int64_t count = runs.back().Count;
    std::uint64_t position = first.End;
    std::size_t ownFrom = 0;
    const auto keepOwn = [&] {
        if (Own->Starts.size() > ownFrom)
            runs.push_back({Own.get(), ownFrom, std::int64_t(Own->Starts.size() - ownFrom)});
        ownFrom = Own->Starts.size();
    };
    // The true decoding goes on by one MCU, on this thread.
    const auto decodeOne = [&] {
        const std::uint64_t start = position;
        TBitReader bits(Shared.Clean.get(), position);
        if (position >= end || !Own->Take(Frame, bits, perMcu))
            return false;
        position = bits.Position();
        if (position > end)
            return false;
        Own->Starts.push_back(start);
        ++count;
        return (count & 4095) != 0 || !(Stop && Stop());
    };
    for (std::size_t i = 1; i < Parts.size() && count < Frame.Mcus; ++i) {
        const TStretch& part = *Parts[i];
        auto next = part.Starts.begin();
        while (count < Frame.Mcus) {
            next = std::lower_bound(next, part.Starts.end(), position);
            if (next == part.Starts.end())
                break; // it never met the true decoding: go on to the next stretch
            if (*next == position) {
                keepOwn();
                const std::size_t from = std::size_t(next - part.Starts.begin());
                runs.push_back({&part, from, std::int64_t(part.Starts.size() - from)});
                count += runs.back().Count;
                position = part.End;
                break;
            }
            if (!decodeOne())
                return false;
        }
    }
    while (count < Frame.Mcus)
        if (!decodeOne())
            return false;
    keepOwn();
    // Whatever was decoded past the last MCU (the padding of the last byte) is no MCU.
    for (std::int64_t excess = count - Frame.Mcus; excess > 0;) {
        TRun& last = runs.back();
        const std::int64_t drop = std::min(excess, last.Count);
        last.Count -= drop;
        excess -= drop;
        if (last.Count == 0)
            runs.pop_back();
    }
    std::int64_t at = 0;
    for (const TRun& run : runs) {
        if (run.Count == 0)
            continue;
        Joined.push_back({run.From->Values.data() + run.First * std::size_t(perMcu), at, run.Count, {}});
        at += run.Count;
    }
    return at == Frame.Mcus;
}

void TJpegStretches::Predict(const TFrame& Frame)
{
    std::vector<int> dcAt, component;
    int offset = 0;
    for (const TBlock& block : Frame.Blocks) {
        dcAt.push_back(offset);
        component.push_back(block.Component & 3);
        offset += block.Keep == TKeep::TwoByTwo ? TwoByTwoSlots : 1;
    }
    std::int64_t predictions[4] = {};
    for (TPiece& piece : Joined) {
        std::copy(std::begin(predictions), std::end(predictions), piece.Predictions);
        const std::int16_t* values = piece.Values;
        for (std::int64_t m = 0; m < piece.Count; ++m, values += offset)
            for (std::size_t b = 0; b < dcAt.size(); ++b)
                predictions[component[b]] += values[dcAt[b]];
    }
}

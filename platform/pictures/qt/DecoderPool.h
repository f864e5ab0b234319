#pragma once
// The kiosk's side of the decoder processes: a small pool of them, started once and kept
// warm, each answering one request at a time. A request hands over a readable descriptor and
// comes back with the pixels in a sealed memory file, mapped without a copy. A decoder that
// dies, runs past its deadline or is no longer needed (the caller cancels) is killed and a
// fresh one takes its place; the picture it held is undecodable, with the reason.
#include "platform/pictures/qt/DecoderWire.h"

#include <QImage>
#include <QSize>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <sys/types.h>
#include <vector>

class GrowingMemory;

class DecoderPool {
public:
    // How long a decoder may take over one picture before it is killed: its own limit and a
    // little more, so that a decoder that keeps to its limit answers first.
    static constexpr std::chrono::milliseconds Deadline{5000};
    // What the decodes of all the decoders together may map at once, whatever the pictures: a
    // decode asks for its share (by what its header says) before it starts and waits for it,
    // and its decoder's address-space limit is raised by that share and no more. 1 GiB, or
    // more where more cores decode at once.
    static constexpr std::int64_t MinBudget = std::int64_t(1) << 30;
    static constexpr std::int64_t PerDecoder = std::int64_t(160) << 20;
    // What a decoder may map beyond its decoders' code without a share (reading a header),
    // and what each share adds to what the header asks for (the decoder's own workings).
    static constexpr std::int64_t Idle = std::int64_t(96) << 20;
    static constexpr std::int64_t Slack = std::int64_t(64) << 20;

    struct Result {
        QImage Image;          // the pixels; null for Info and on a failure
        QSize Drawn;           // the picture's size as drawn (its orientation applied)
        bool HasAlpha = false;
        bool Decoded = false;
        bool Cancelled = false; // stopped by the caller: no problem to report
        std::string Problem;   // why it did not decode
    };

    // The one pool of the process: one decoder per core, two to sixteen, started together on
    // the first picture and kept.
    static DecoderPool& Instance();
    ~DecoderPool();
    DecoderPool(const DecoderPool&) = delete;
    DecoderPool& operator=(const DecoderPool&) = delete;

    // Decodes the picture the descriptor reads (the caller keeps it open) as Format. Waits for
    // a free decoder; while waiting and decoding, a set Cancelled ends the wait at once (a
    // decoder at work is killed). An Urgent request (the one picture a customer waits for)
    // takes the next free decoder before any other. Safe from any thread.
    Result Decode(int Fd, const QByteArray& Format, DecoderWire::Kind What, QSize Size,
                  const std::atomic<bool>* Cancelled = nullptr, bool Urgent = false);

    // The size to decode at, given the picture's size as drawn; invalid to refuse.
    using SizeFor = std::function<QSize(QSize Drawn)>;
    // Decodes a picture whose bytes are still arriving in Bytes (their reader announces them
    // there) at the size Size names once the decoder has read the size as drawn; Size is
    // called on the caller's thread. The decode starts at once, reading behind the reader;
    // while Reading is set its deadline does not run (the read has its limits of its own).
    // Cancelled and Urgent as for Decode.
    Result DecodeArriving(const GrowingMemory& Bytes, const QByteArray& Format, const SizeFor& Size,
                          const std::atomic<bool>* Reading, const std::atomic<bool>* Cancelled = nullptr,
                          bool Urgent = false);

    // How many decoders there are, and their process ids (for tests and benchmarks).
    int Count() const { return int(Slots.size()); }
    std::vector<pid_t> Pids() const;
    // The decoder program this pool starts.
    static std::string Executable();

private:
    struct Slot {
        pid_t Pid = -1;
        int Socket = -1;
        bool Busy = false;
    };

    DecoderPool();
    Slot& Acquire(const std::atomic<bool>* cancelled, bool urgent);
    void Release(Slot& slot);
    void Start(Slot& slot);
    // Kills the slot's decoder and waits for it; the reason it ended, as a problem's words.
    std::string End(Slot& slot, bool kill);
    // What a request carries besides its message.
    struct Along {
        int Fd = -1;
        int Page = -1;                           // bytes still arriving: their announcements
        const SizeFor* Size = nullptr;           // a Sized request's answer to the decoder
        const std::atomic<bool>* Reading = nullptr; // set while the bytes are still arriving
        const std::atomic<bool>* Cancelled = nullptr;
    };
    Result Submit(const DecoderWire::Request& request, const Along& along, bool urgent);
    Result Ask(Slot& slot, const DecoderWire::Request& request, const Along& along);
    // The kiosk's answer to a decoder's question for the size to decode at.
    bool AnswerSize(Slot& slot, const DecoderWire::Reply& question, const Along& along, QSize& target);
    // Waits for the slot's answer; false (with the result filled) when the decoder was ended.
    // The deadline does not run while the bytes are still arriving.
    bool Await(Slot& slot, const Along& along, std::chrono::steady_clock::time_point& deadline, Result& result);
    enum class Share { Granted, Refused, Cancelled };
    // A share of need bytes for the slot's decode, added to held.
    Share Grant(Slot& slot, std::int64_t need, std::int64_t& held, const std::atomic<bool>* cancelled);
    // Gives the request's share back and lowers its decoder's limit again.
    void GiveBack(Slot& slot, std::int64_t& held);

    const std::int64_t Budget;
    std::vector<Slot> Slots;
    std::int64_t Granted = 0;
    int UrgentWaiting = 0;
    bool Started = false;
    mutable std::mutex Lock;
    std::condition_variable Freed;
};

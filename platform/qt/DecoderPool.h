#pragma once
// The kiosk's side of the decoder processes: a small pool of them, started once and kept
// warm, each answering one request at a time. A request hands over a readable descriptor and
// comes back with the pixels in a sealed memory file, mapped without a copy. A decoder that
// dies, runs past its deadline or is no longer needed (the caller cancels) is killed and a
// fresh one takes its place; the picture it held is undecodable, with the reason.
#include "platform/qt/DecoderWire.h"

#include <QImage>
#include <QSize>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <sys/types.h>
#include <vector>

class DecoderPool {
public:
    // How long a decoder may take over one picture before it is killed: its own limit and a
    // little more, so that a decoder that keeps to its limit answers first.
    static constexpr std::chrono::milliseconds Deadline{5000};
    // What all the decoders together may map beyond their decoders' code, whatever the pictures.
    static constexpr std::int64_t Budget = std::int64_t(1) << 30;
    // No decoder gets less, however many there are.
    static constexpr std::int64_t MinHeadroom = std::int64_t(256) << 20;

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
    Result Ask(Slot& slot, int fd, const DecoderWire::Request& request, const std::atomic<bool>* cancelled);

    std::int64_t Headroom;
    std::vector<Slot> Slots;
    int UrgentWaiting = 0;
    bool Started = false;
    mutable std::mutex Lock;
    std::condition_variable Freed;
};

#pragma once
// A picture's bytes handed to a decoder process while the kiosk is still reading them, so
// that reading and decoding overlap. The kiosk writes a memory file in order and announces
// on a page of its own how far it is; the decoder is given both only for reading, so it can
// read, and only what was announced. Once every byte is in, the bytes are sealed whole (as
// SealedMemory): what the decoder read is what the kiosk keeps, byte for byte.
#include "platform/files/MediumFile.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class SealedMemory;

class GrowingMemory : public TReadSink {
public:
    // The announcement page as both sides see it.
    struct Page {
        std::uint32_t Sequence; // bumped on every announcement; what a reader waits on
        std::uint32_t State;    // Filling, Whole or Failed
        std::int64_t Arrived;   // how many bytes from the start are in
    };
    enum : std::uint32_t { Filling, Whole, Failed };

    // A memory file of Size bytes (more than 0) and its page; null when the kernel gives
    // no such files.
    static std::shared_ptr<GrowingMemory> Make(std::size_t Size);
    ~GrowingMemory() override;
    GrowingMemory(const GrowingMemory&) = delete;
    GrowingMemory& operator=(const GrowingMemory&) = delete;

    // The descriptors to hand to a decoder, both read-only: the bytes and the page.
    int Descriptor() const { return Reader; }
    int PageDescriptor() const { return PageReader; }
    std::size_t Size() const { return Length; }

    std::int64_t ReadFrom(int Fd, std::size_t At, std::size_t Count) override;
    // Announces the first Bytes bytes and wakes a reader waiting for them.
    void Arrived(std::size_t Bytes) override;
    // No more bytes will come: a waiting reader gives up.
    void Fail();
    // Every byte is in: announces it and seals the bytes whole. Null when they cannot be sealed.
    std::shared_ptr<SealedMemory> Seal();

    // The reader's side: waits until the first Wanted bytes of Size are in, or all of them
    // (looking at Stop every few milliseconds); how many are in, or -1 once they will not
    // come or Stop said so. *Waited tells whether they were not all in at once. Values on the
    // page are taken for no more than Size.
    static std::int64_t WaitFor(const Page& Announced, std::int64_t Wanted, std::int64_t Size,
                                const std::function<bool()>& Stop, bool* Waited);

private:
    GrowingMemory() = default;
    void Announce(std::uint32_t state, std::int64_t arrived);

    int Fd = -1;         // the bytes, for writing (written with pwrite: no mapping to undo)
    int Reader = -1;     // the same file opened again for reading only
    int PageFd = -1;
    int PageReader = -1;
    Page* Announcement = nullptr;
    std::size_t Length = 0;
    std::vector<char> Piece; // what ReadFrom read last, on its way into the file
};

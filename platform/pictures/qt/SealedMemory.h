#pragma once
// A memory file that nobody can change once it is sealed: how pixels come back from a decoder
// process, and how a picture's bytes go to one. The writer fills it through a mapping it then
// drops, seals it against writing, shrinking and growing, and passes the descriptor on; the
// reader takes it only sealed so, and maps it read-only, without a copy.
#include <cstddef>
#include <functional>
#include <memory>

class SealedMemory {
public:
    // Fills a new memory file of Size bytes (more than 0) through Fill and seals it. Null when
    // the kernel gives no such file or Fill returns false.
    static std::shared_ptr<SealedMemory> Make(std::size_t Size, const std::function<bool(char*)>& Fill);
    // A sealed copy of Size bytes (more than 0) at Data, written without a mapping (cheaper
    // than faulting a fresh one in page by page); null as for Make.
    static std::shared_ptr<SealedMemory> Copy(const char* Data, std::size_t Size);
    // Takes a descriptor received from elsewhere (and owns it from now on) when it is a sealed
    // memory file of at least MinSize bytes; null otherwise.
    static std::shared_ptr<SealedMemory> Adopt(int Fd, std::size_t MinSize);
    // Takes a memory file of this process's own (and owns it from now on) that no one can
    // write any more: sealed against shrinking, growing and any further write, and never
    // mapped for writing (so no mapping made before the seal can write either). Null when it
    // is not sealed so.
    static std::shared_ptr<SealedMemory> Own(int Fd, std::size_t Size);

    ~SealedMemory();
    SealedMemory(const SealedMemory&) = delete;
    SealedMemory& operator=(const SealedMemory&) = delete;

    int Descriptor() const { return Fd; }
    const char* Data() const { return Mapped; }
    std::size_t Size() const { return Length; }

private:
    SealedMemory(int fd, const char* mapped, std::size_t length) : Fd(fd), Mapped(mapped), Length(length) {}

    int Fd;
    const char* Mapped;
    std::size_t Length;
};

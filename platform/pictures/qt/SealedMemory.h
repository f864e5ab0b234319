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
    // Takes a descriptor received from elsewhere (and owns it from now on) when it is a sealed
    // memory file of at least MinSize bytes; null otherwise.
    static std::shared_ptr<SealedMemory> Adopt(int Fd, std::size_t MinSize);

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

/*
 * Puts bytes into anonymous memory files and holds each through a read-only mapping and its
 * descriptor. Make and Copy size a new file, write it, seal it and only then map it for reading.
 * Adopt and Own start from a descriptor handed in, which they close even when they return null. An
 * object is built only once the mapping exists, so it holds both until it is destroyed.
 */
#include "platform/pictures/qt/SealedMemory.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// F_SEAL_SEAL freezes the set itself: no further seal can be added afterwards.
constexpr int Seals = F_SEAL_SEAL | F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE;

const char* MapReadOnly(int fd, std::size_t size)
{
    void* at = ::mmap(nullptr, size, PROT_READ, MAP_SHARED, fd, 0);
    return at == MAP_FAILED ? nullptr : static_cast<const char*>(at);
}

} // namespace

std::shared_ptr<SealedMemory> SealedMemory::Make(std::size_t Size, const std::function<bool(char*)>& Fill)
{
    if (Size == 0)
        return nullptr;
    const int fd = ::memfd_create("picture", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    if (fd < 0)
        return nullptr;
    bool filled = false;
    // A new memory file has length 0 and needs its full size now, since F_SEAL_GROW later forbids
    // extending it.
    if (::ftruncate(fd, off_t(Size)) == 0) {
        void* at = ::mmap(nullptr, Size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        if (at != MAP_FAILED) {
            filled = Fill(static_cast<char*>(at));
            // The writable mapping goes before the seal: the kernel seals no file still mapped so.
            ::munmap(at, Size);
        }
    }
    const char* mapped = filled && ::fcntl(fd, F_ADD_SEALS, Seals) == 0 ? MapReadOnly(fd, Size) : nullptr;
    if (!mapped) {
        ::close(fd);
        return nullptr;
    }
    return std::shared_ptr<SealedMemory>(new SealedMemory(fd, mapped, Size));
}

std::shared_ptr<SealedMemory> SealedMemory::Copy(const char* Data, std::size_t Size)
{
    if (Size == 0)
        return nullptr;
    const int fd = ::memfd_create("picture", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    if (fd < 0)
        return nullptr;
    bool written = ::ftruncate(fd, off_t(Size)) == 0;
    for (std::size_t done = 0; written && done < Size;) {
        const ssize_t n = ::pwrite(fd, Data + done, Size - done, off_t(done));
        // An interrupted call is retried and a short write continues: with 4 of 10 bytes written,
        // the next call writes 6 at offset 4. A result of 0 ends the loop as a failure, so it
        // cannot spin.
        written = n > 0 || (n < 0 && errno == EINTR);
        done += n > 0 ? std::size_t(n) : 0;
    }
    const char* mapped = written && ::fcntl(fd, F_ADD_SEALS, Seals) == 0 ? MapReadOnly(fd, Size) : nullptr;
    if (!mapped) {
        ::close(fd);
        return nullptr;
    }
    return std::shared_ptr<SealedMemory>(new SealedMemory(fd, mapped, Size));
}

std::shared_ptr<SealedMemory> SealedMemory::Adopt(int Fd, std::size_t MinSize)
{
    struct stat st {};
    const bool sealed = (::fcntl(Fd, F_GET_SEALS) & Seals) == Seals;
    if (!sealed || ::fstat(Fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= 0 ||
        std::size_t(st.st_size) < MinSize) {
        ::close(Fd);
        return nullptr;
    }
    // The whole file is mapped, so Size() may exceed MinSize.
    const char* mapped = MapReadOnly(Fd, std::size_t(st.st_size));
    if (!mapped) {
        ::close(Fd);
        return nullptr;
    }
    return std::shared_ptr<SealedMemory>(new SealedMemory(Fd, mapped, std::size_t(st.st_size)));
}

std::shared_ptr<SealedMemory> SealedMemory::Own(int Fd, std::size_t Size)
{
    constexpr int closed = F_SEAL_SEAL | F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_FUTURE_WRITE;
    // Size must not reach past the file's last page: mmap would still succeed, but reading there
    // raises SIGBUS.
    const char* mapped = (::fcntl(Fd, F_GET_SEALS) & closed) == closed ? MapReadOnly(Fd, Size) : nullptr;
    if (!mapped) {
        ::close(Fd);
        return nullptr;
    }
    return std::shared_ptr<SealedMemory>(new SealedMemory(Fd, mapped, Size));
}

// Pointers from Data() and the number from Descriptor() are invalid after this.
SealedMemory::~SealedMemory()
{
    ::munmap(const_cast<char*>(Mapped), Length);
    ::close(Fd);
}

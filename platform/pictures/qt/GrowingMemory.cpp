/*
 * Fills a memory file piece by piece while a reader in another process follows through a shared
 * page. The writer copies bytes in with ReadFrom, publishes progress with Arrived and ends with
 * Seal or Fail; those last three go through Announce, which updates the page and wakes the futex
 * on its Sequence. WaitFor is the other end: it sleeps on that Sequence and rereads the page after
 * each wake or timeout.
 */
#include "platform/pictures/qt/GrowingMemory.h"

#include "platform/pictures/qt/SealedMemory.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <ctime>
#include <fcntl.h>
#include <linux/futex.h>
#include <string>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// How often a waiting reader looks at its stop.
constexpr long WatchNs = 20 * 1000 * 1000;

// A memory file of size bytes that keeps its size, and the same file again read-only: a
// read-only descriptor can neither write it, nor map it for writing, nor seal it.
bool Create(std::size_t size, int* fd, int* reader)
{
    *fd = ::memfd_create("picture", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    // The size is set before the seals that freeze it, so a mapping cannot lose pages under its
    // reader. On failure, descriptors already opened stay in the out-parameters for the caller to
    // close.
    if (*fd < 0 || ::ftruncate(*fd, off_t(size)) != 0 || ::fcntl(*fd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW) != 0)
        return false;
    *reader = ::open(("/proc/self/fd/" + std::to_string(*fd)).c_str(), O_RDONLY | O_CLOEXEC);
    return *reader >= 0;
}

void Close(int fd)
{
    if (fd >= 0)
        ::close(fd);
}

} // namespace

std::shared_ptr<GrowingMemory> GrowingMemory::Make(std::size_t Size)
{
    if (Size == 0)
        return nullptr;
    std::shared_ptr<GrowingMemory> memory(new GrowingMemory);
    memory->Length = Size;
    if (!Create(Size, &memory->Fd, &memory->Reader) || !Create(sizeof(Page), &memory->PageFd, &memory->PageReader))
        return nullptr;
    void* page = ::mmap(nullptr, sizeof(Page), PROT_READ | PROT_WRITE, MAP_SHARED, memory->PageFd, 0);
    if (page == MAP_FAILED)
        return nullptr;
    // A fresh memory file reads as zeros, so the page starts out as Filling with nothing arrived.
    memory->Announcement = static_cast<Page*>(page);
    return memory;
}

GrowingMemory::~GrowingMemory()
{
    if (Announcement)
        ::munmap(Announcement, sizeof(Page));
    for (int fd : {Fd, Reader, PageFd, PageReader})
        Close(fd);
}

std::int64_t GrowingMemory::ReadFrom(int From, std::size_t At, std::size_t Count)
{
    // With Length 100, At 90 and Count 64 this leaves 10 bytes; an At past the end leaves none.
    Count = std::min(Count, Length - std::min(At, Length));
    Piece.resize(std::max(Piece.size(), Count));
    const ssize_t n = ::pread(From, Piece.data(), Count, off_t(At));
    for (ssize_t done = 0; n > 0 && done < n;) {
        const ssize_t written = ::pwrite(Fd, Piece.data() + done, std::size_t(n - done), off_t(At) + done);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return -1;
        done += written;
    }
    return n;
}

void GrowingMemory::Announce(std::uint32_t state, std::int64_t arrived)
{
    // Sequence goes last: a reader that sees its new value also sees the State and Arrived stored
    // before it.
    __atomic_store_n(&Announcement->Arrived, arrived, __ATOMIC_RELEASE);
    __atomic_store_n(&Announcement->State, state, __ATOMIC_RELEASE);
    __atomic_add_fetch(&Announcement->Sequence, 1, __ATOMIC_RELEASE);
    ::syscall(SYS_futex, &Announcement->Sequence, FUTEX_WAKE, INT_MAX, nullptr, nullptr, 0);
}

void GrowingMemory::Arrived(std::size_t Bytes)
{
    Announce(Filling, std::int64_t(Bytes));
}

void GrowingMemory::Fail()
{
    Announce(Failed, 0);
}

std::shared_ptr<SealedMemory> GrowingMemory::Seal()
{
    Announce(Whole, std::int64_t(Length));
    // The bytes were only ever written with pwrite, so sealing future writes seals them all;
    // sealing writes as such would first wait for the kernel to settle every page just written.
    if (::fcntl(Fd, F_ADD_SEALS, F_SEAL_FUTURE_WRITE | F_SEAL_SEAL) != 0)
        return nullptr;
    // The destructor closes Fd, so the sealed memory is given a duplicate which that close does
    // not touch.
    const int own = ::fcntl(Fd, F_DUPFD_CLOEXEC, 0);
    return own < 0 ? nullptr : SealedMemory::Own(own, Length);
}

std::int64_t GrowingMemory::WaitFor(const Page& Announced, std::int64_t Wanted, std::int64_t Size,
                                    const std::function<bool()>& Stop, bool* Waited)
{
    const std::int64_t wanted = std::min(Wanted, Size);
    *Waited = false;
    for (;;) {
        // Loaded before State and Arrived: if an announcement lands after this, the value no
        // longer matches and FUTEX_WAIT returns at once instead of sleeping through it.
        const std::uint32_t sequence = __atomic_load_n(&Announced.Sequence, __ATOMIC_ACQUIRE);
        const std::uint32_t state = __atomic_load_n(&Announced.State, __ATOMIC_ACQUIRE);
        const std::int64_t arrived = std::clamp<std::int64_t>(__atomic_load_n(&Announced.Arrived, __ATOMIC_ACQUIRE), 0, Size);
        if (state == Failed)
            return -1;
        if (state == Whole)
            return Size;
        if (arrived >= wanted)
            return arrived;
        if (Stop && Stop())
            return -1;
        *Waited = true;
        const timespec watch{0, WatchNs};
        ::syscall(SYS_futex, &Announced.Sequence, FUTEX_WAIT, sequence, &watch, nullptr, 0);
    }
}

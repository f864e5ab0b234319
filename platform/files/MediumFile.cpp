/*
 * Opens regular files for reading, beneath a medium's root with no link followed or by a plain
 * path, and reads them by offset or whole. Open, OpenLocal and Adopt all end in the private
 * constructor, which takes the descriptor over and refuses what is not a regular file.
 * IsBoundedPath then decides how each call runs: on a bounded path the work is handed to Bounded
 * or RunBounded with copies and shared buffers that outlive the caller, elsewhere the system call
 * is made directly. Bounded ReadAt calls keep a block in mutable members, so one object must not
 * be read from two threads at once.
 */
#include "platform/files/MediumFile.h"

#include "platform/files/BoundedFiles.h"
#include "platform/system/Errors.h"
#include "platform/files/Paths.h"

#include <cerrno>
#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <memory>
#include <utility>

namespace {

// O_NONBLOCK lets the open of a FIFO return at once, so that the constructor's check can refuse
// it; O_NOCTTY keeps a terminal from becoming the process's own.
constexpr int ReadFlags = O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
constexpr int NotRegular = -1; // our own reason, beside the errno values

// Owns one descriptor and closes it on leaving the scope. Copying is barred because two owners
// would close the same number twice.
class Descriptor {
public:
    explicit Descriptor(int fd) : Fd(fd) {}
    ~Descriptor()
    {
        if (Fd >= 0)
            ::close(Fd);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    // Leaves -1 behind, so the destructor does not close what was handed on.
    int Release() { return std::exchange(Fd, -1); }

    int Fd;
};

// A duplicate of a bounded file's descriptor, for a read that may be abandoned.
struct TDuplicate {
    // The duplicate stays open when the original is closed, but shares its file position; reads
    // through it therefore name their offset with pread. Fd is -1 when duplication fails, which
    // users must check.
    explicit TDuplicate(int fd) : Fd(::fcntl(fd, F_DUPFD_CLOEXEC, 0)) {}
    ~TDuplicate() { CloseWithoutWaiting(Fd); }
    TDuplicate(const TDuplicate&) = delete;
    TDuplicate& operator=(const TDuplicate&) = delete;
    int Fd;
};

// ELOOP and EXDEV come from the kernel's resolution as well as from OpenByWalk, and Open raises
// EXDEV itself for a path not below the root, so these get words that fit a medium.
std::string Reason(int error)
{
    switch (error) {
    case NotRegular: return "It is not a regular file";
    case ELOOP: return "A symbolic link is not followed on a medium";
    case EXDEV: return "The path leads outside the medium";
    default: return std::strerror(error);
    }
}

// The part of a native path below a native root, without leading separators; empty when
// the path does not lie below the root.
std::string_view Below(std::string_view root, std::string_view path)
{
    // "/media/usb/" must compare like "/media/usb"; a lone "/" is kept.
    while (root.size() > 1 && root.back() == '/')
        root.remove_suffix(1);
    if (root.empty() || path.size() <= root.size() || path.substr(0, root.size()) != root)
        return {};
    std::string_view rest = path.substr(root.size());
    // The prefix must end at a separator: with root "/media/usb", the path "/media/usb2/a.jpg"
    // would otherwise pass as "2/a.jpg". For root "/" the prefix has already taken the separator.
    if (root != "/" && rest.front() != '/')
        return {};
    while (!rest.empty() && rest.front() == '/')
        rest.remove_prefix(1);
    return rest;
}

int OpenByKernel(int rootFd, const std::string& relative)
{
    // Zeroed first, because the kernel refuses the call when it finds unknown bits set in the
    // structure.
    open_how how{};
    how.flags = ReadFlags;
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS;
    return static_cast<int>(::syscall(SYS_openat2, rootFd, relative.c_str(), &how, sizeof how));
}

// One name at a time, each opened below the last with no link followed; ".." never climbs.
int OpenByWalk(int rootFd, std::string_view relative)
{
    // The walk closes each folder as it leaves it, so it starts on a duplicate and the caller
    // keeps rootFd.
    Descriptor folder(::fcntl(rootFd, F_DUPFD_CLOEXEC, 0));
    if (folder.Fd < 0)
        return -1;
    // For "DCIM/100/a.jpg" the first two rounds open DCIM and 100 as folders, and the third opens
    // a.jpg for reading and returns it.
    for (;;) {
        const std::size_t slash = relative.find('/');
        const std::string name(relative.substr(0, slash));
        relative = slash == std::string_view::npos ? std::string_view() : relative.substr(slash + 1);
        // Refused even where it would stay inside, as in "a/../b.jpg", because openat itself would
        // climb above the root.
        if (name == "..") {
            errno = EXDEV;
            return -1;
        }
        const bool last = relative.find_first_not_of('/') == std::string_view::npos;
        if (last && (name.empty() || name == ".")) {
            errno = EISDIR;
            return -1;
        }
        // "a//b" and "a/./b" mean "a/b".
        if (name.empty() || name == ".")
            continue;
        if (last)
            return ::openat(folder.Fd, name.c_str(), ReadFlags | O_NOFOLLOW);
        // O_PATH asks only for a handle to resolve the next name from, so the folder need not be
        // readable.
        Descriptor next(::openat(folder.Fd, name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (next.Fd < 0) {
            // A link where a folder should be: say so rather than "not a directory".
            struct stat st {};
            if (errno == ENOTDIR && ::fstatat(folder.Fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
                S_ISLNK(st.st_mode))
                errno = ELOOP;
            return -1;
        }
        ::close(folder.Fd);
        // The old folder is closed by now; Release keeps next's destructor from closing the one
        // just taken over.
        folder.Fd = next.Release();
    }
}

} // namespace

// Owns fd from the first moment, also when it raises.
TMediumFile::TMediumFile(int fd, std::string path) : FFd(fd), FPath(std::move(path))
{
    struct stat st {};
    const int error = ::fstat(FFd, &st) != 0 ? errno : S_ISREG(st.st_mode) ? 0 : NotRegular;
    // The destructor does not run for an object whose constructor throws, so the descriptor is
    // closed here. The reason was saved in error first, since close may change errno.
    if (error != 0) {
        ::close(std::exchange(FFd, -1));
        Fail(FPath, error);
    }
    FSize = st.st_size;
}

TMediumFile::~TMediumFile() { Close(); }

// Chooses the way to close by FPath, so it must run while FPath still belongs to FFd. A second
// call does nothing.
void TMediumFile::Close()
{
    if (FFd < 0)
        return;
    // On a root that may not answer, the close must not hold the caller either.
    if (IsBoundedPath(FPath))
        CloseWithoutWaiting(std::exchange(FFd, -1));
    else
        ::close(std::exchange(FFd, -1));
}

// The source is left with -1 and closes nothing. FCache and FCacheAt travel together, as the one
// is meaningless without the other.
TMediumFile::TMediumFile(TMediumFile&& other) noexcept
    : FFd(std::exchange(other.FFd, -1)), FSize(other.FSize), FPath(std::move(other.FPath)),
      FCache(std::move(other.FCache)), FCacheAt(other.FCacheAt)
{
}

TMediumFile& TMediumFile::operator=(TMediumFile&& other) noexcept
{
    // Without this test, assigning a file to itself would close it.
    if (this != &other) {
        Close();
        FFd = std::exchange(other.FFd, -1);
        FSize = other.FSize;
        FPath = std::move(other.FPath);
        FCache = std::move(other.FCache);
        FCacheAt = other.FCacheAt;
    }
    return *this;
}

// Takes the error as a value, since building the message could change errno.
void TMediumFile::Fail(std::string_view path, int error)
{
    throw EFOpenError("Cannot open file \"" + NativePath(path) + "\". " + Reason(error));
}

// Compares text only: nothing is looked up, and ".." is not resolved here.
bool TMediumFile::IsBelow(std::string_view Root, std::string_view Path)
{
    return !Below(NativePath(Root), NativePath(Path)).empty();
}

TMediumFile TMediumFile::Open(std::string_view Root, std::string_view Path, TResolve How)
{
    // The job owns copies of both paths, because the caller's views may be gone if it is
    // abandoned. It calls Open again with the same path, which relies on IsBoundedPath answering
    // false inside a job.
    if (IsBoundedPath(Path))
        return Bounded<TMediumFile>(Path, "Cannot open file", false, [r = std::string(Root), p = std::string(Path), How] {
            return Open(r, p, How);
        });
    const std::string root = NativePath(Root);
    const std::string path = NativePath(Path);
    const std::string relative(Below(root, path));
    if (relative.empty())
        Fail(Path, EXDEV);
    ::Descriptor rootFd(::open(root.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (rootFd.Fd < 0)
        Fail(Path, errno);
    int fd = How == TResolve::Kernel ? OpenByKernel(rootFd.Fd, relative) : -1;
    // ENOSYS means a kernel without openat2; any other error stands and is not retried by walking.
    if (How == TResolve::Walk || (fd < 0 && errno == ENOSYS))
        fd = OpenByWalk(rootFd.Fd, relative);
    if (fd < 0)
        Fail(Path, errno);
    return TMediumFile(fd, std::string(Path));
}

TMediumFile TMediumFile::OpenLocal(std::string_view Path)
{
    if (IsBoundedPath(Path))
        return Bounded<TMediumFile>(Path, "Cannot open file", false, [p = std::string(Path)] { return OpenLocal(p); });
    const int fd = ::open(NativePath(Path).c_str(), ReadFlags);
    if (fd < 0)
        Fail(Path, errno);
    return TMediumFile(fd, std::string(Path));
}

// A refused descriptor is closed too, so the caller must not close Fd in either case.
TMediumFile TMediumFile::Adopt(int Fd, std::string Path)
{
    return TMediumFile(Fd, std::move(Path));
}

TMediumFile TMediumFile::OpenPicture(std::string_view Root, std::string_view Path)
{
    return !Root.empty() && IsBelow(Root, Path) ? Open(Root, Path) : OpenLocal(Path);
}

// Retries only interrupted calls; fewer bytes than Count may come back.
std::int64_t TMediumFile::ReadAt(void* Into, std::size_t Count, std::int64_t Offset) const
{
    if (IsBoundedPath(FPath))
        return BoundedReadAt(Into, Count, Offset);
    for (;;) {
        const ssize_t n = ::pread(FFd, Into, Count, static_cast<off_t>(Offset));
        if (n >= 0 || errno != EINTR)
            return n;
    }
}

// Asking for 4096 bytes at 0 fetches 1 MiB, and later reads ending by 1048576 are served from it.
// A read of 4096 at 1046528 would end at 1050624, so a new block is fetched from 1046528 on.
std::int64_t TMediumFile::BoundedReadAt(void* Into, std::size_t Count, std::int64_t Offset) const
{
    // Decoders read in small pieces: each bounded read fetches a block ahead of them.
    constexpr std::size_t Block = 1 << 20;
    // A read is answered whole, as from a regular file: short only at the end of the file.
    const bool cached = Offset >= FCacheAt && Offset + static_cast<std::int64_t>(Count) <=
                                                  FCacheAt + static_cast<std::int64_t>(FCache.size());
    if (!cached) {
        struct Read {
            std::string Bytes;
            int Error = 0;
        };
        // An abandoned read may still land: it reads through a descriptor and into a buffer of its own.
        const auto own = std::make_shared<TDuplicate>(FFd);
        if (own->Fd < 0)
            return -1;
        // A request larger than a block is fetched at its full size, so one fetch can answer it.
        const std::size_t want = std::max(Count, Block);
        Read read;
        try {
            read = Bounded<Read>(FPath, "Cannot read file", false, [own, want, Offset] {
                Read r;
                r.Bytes.resize(want);
                std::size_t done = 0;
                while (done < want) {
                    const ssize_t n = ::pread(own->Fd, r.Bytes.data() + done, want - done,
                                              static_cast<off_t>(Offset + static_cast<std::int64_t>(done)));
                    if (n < 0 && errno == EINTR)
                        continue;
                    if (n < 0) {
                        r.Error = errno;
                        FileFailed(errno);
                    }
                    if (n <= 0)
                        break;
                    done += static_cast<std::size_t>(n);
                    FileProgress();
                }
                // After an error the part already read is dropped, so a broken block never enters
                // the cache.
                r.Bytes.resize(r.Error != 0 ? 0 : done);
                return r;
            });
        } catch (const std::exception&) {
            // ReadAt reports through -1 and errno, so whatever the bounded call raises is turned
            // into that form.
            errno = ETIMEDOUT;
            return -1;
        }
        if (read.Error != 0) {
            errno = read.Error;
            return -1;
        }
        if (read.Bytes.empty())
            return 0;
        FCache = std::move(read.Bytes);
        FCacheAt = Offset;
    }
    // Offset lies within the cached block here, either by the test above or because the block was
    // just fetched from it.
    const std::size_t from = static_cast<std::size_t>(Offset - FCacheAt);
    const std::size_t n = std::min(Count, FCache.size() - from);
    std::memcpy(Into, FCache.data() + from, n);
    return static_cast<std::int64_t>(n);
}

namespace {

// A plain buffer as a sink: a bounded read lands in a buffer of its own first, since the
// caller's may be gone by the time an abandoned read lands.
class TBufferSink : public TReadSink {
public:
    explicit TBufferSink(std::size_t count) : Bytes(count, '\0') {}
    std::int64_t ReadFrom(int fd, std::size_t at, std::size_t count) override
    {
        // Limited to the room left, so a piece cannot run past the buffer.
        return ::pread(fd, Bytes.data() + at, std::min(count, Bytes.size() - at), static_cast<off_t>(at));
    }
    void Arrived(std::size_t) override {}
    std::string Bytes;
};

// Pieces small enough that a decoder reading behind starts early, large enough that the
// steps of a bounded read cost nothing.
constexpr std::size_t ReadPiece = 256 * 1024;

} // namespace

void TMediumFile::ReadAll(char* Into, std::size_t Count) const
{
    if (IsBoundedPath(FPath)) {
        const auto buffer = std::make_shared<TBufferSink>(Count);
        // Into is written only after the whole read has succeeded; on an error it is untouched.
        ReadAll(buffer, Count);
        std::memcpy(Into, buffer->Bytes.data(), Count);
        return;
    }
    std::size_t done = 0;
    while (done < Count) {
        const std::int64_t n = ReadAt(Into + done, Count - done, static_cast<std::int64_t>(done));
        // Here the end of the file before Count bytes is an error, not a short answer.
        if (n <= 0)
            throw EFOpenError("Cannot read file \"" + NativePath(FPath) + "\". " +
                              (n < 0 ? Reason(errno) : std::string("The file ended early")));
        done += static_cast<std::size_t>(n);
    }
}

void TMediumFile::ReadAll(const std::shared_ptr<TReadSink>& Into, std::size_t Count) const
{
    const bool bounded = IsBoundedPath(FPath);
    // An abandoned read goes on through a descriptor of its own.
    const auto own = std::make_shared<TDuplicate>(FFd);
    if (own->Fd < 0)
        Fail(FPath, errno);
    // Holds copies and shared owners and never this, so it can outlive the object.
    const auto read = [own, Into, Count, path = FPath] {
        std::size_t done = 0;
        while (done < Count) {
            // With Count at 600 KiB, full reads bring the sink to 256, 512 and then 600 KiB.
            const std::int64_t n = Into->ReadFrom(own->Fd, done, std::min(Count - done, ReadPiece));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                if (n < 0)
                    FileFailed(errno);
                throw EFOpenError("Cannot read file \"" + NativePath(path) + "\". " +
                                  (n < 0 ? Reason(errno) : std::string("The file ended early")));
            }
            done += static_cast<std::size_t>(n);
            // Checked before Arrived, so the sink is not told of a piece once the read has been
            // given up.
            if (!FileProgress())
                throw EFOpenError("Cannot read file \"" + NativePath(path) + "\". " + Reason(ETIMEDOUT));
            Into->Arrived(done);
        }
    };
    // One bounded job for the whole file, progress noted piece by piece.
    if (bounded)
        RunBounded(FPath, "Cannot read file", false, read);
    else
        read();
}

/*
 * Walks a folder through its descriptor in two stages: raw batches from getdents64 go into a
 * buffer, and decoded entries wait in a queue until they are handed out. The openers all end in
 * Adopt, which closes the folder held before and records the identity of the new one. The listing
 * position advances with entries handed out, not with entries read ahead, so a walk can close a
 * folder and resume later without losing any. To resume, take Position() first, reopen, then Seek,
 * because opening resets the position to 0.
 */
#include "platform/files/DirList.h"

#include "platform/files/BoundedFiles.h"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <utility>

// Linux: getdents64 hands whole batches of entries with their type, so most entries need
// no stat at all. Another POSIX system needs another reader behind the same class.
// Every answer of the file system is progress of a bounded operation (BoundedFiles.h): a
// walk on a worker is given up on only when its medium stops answering, however long the
// walk takes.

namespace {

constexpr std::size_t BufferSize = 32 * 1024;
constexpr int FolderFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;

// Hidden names such as ".x" and "..." are not matched and stay in the listing.
bool IsDotOrDotDot(const char* name)
{
    return name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0));
}

TEntryKind KindOf(mode_t mode)
{
    return S_ISDIR(mode) ? TEntryKind::Folder : S_ISREG(mode) ? TEntryKind::File : TEntryKind::Other;
}

} // namespace

TDirList::TDirList() = default;

TDirList::~TDirList() { Close(); }

TDirList::TDirList(TDirList&& other) noexcept { *this = std::move(other); }

TDirList& TDirList::operator=(TDirList&& other) noexcept
{
    // Closing first on a self-move would throw away the very descriptor being moved.
    if (this != &other) {
        Close();
        Fd = std::exchange(other.Fd, -1);
        Buffer = std::move(other.Buffer);
        Used = std::exchange(other.Used, 0);
        Offset = std::exchange(other.Offset, 0);
        Read = std::move(other.Read);
        Names = std::move(other.Names);
        Handed = std::exchange(other.Handed, 0);
        AtEnd = std::exchange(other.AtEnd, false);
        // A moved-from vector or string has unspecified contents; emptied, with Handed at 0, the
        // source reports nothing ahead.
        other.Read.clear();
        other.Names.clear();
        Pos = other.Pos;
        Dev = other.Dev;
        Ino = other.Ino;
    }
    return *this;
}

// Takes ownership of fd, closing it if fstat fails. The old folder is closed even when fd is -1,
// so a failed open leaves the list closed.
bool TDirList::Adopt(int fd)
{
    FileProgress();
    Close();
    if (fd < 0)
        return false;
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        ::close(fd);
        return false;
    }
    Fd = fd;
    Pos = 0;
    Dev = static_cast<std::uint64_t>(st.st_dev);
    Ino = static_cast<std::uint64_t>(st.st_ino);
    return true;
}

bool TDirList::OpenPath(const std::string& nativePath) { return Adopt(::open(nativePath.c_str(), FolderFlags)); }

bool TDirList::OpenChild(const TDirList& parent, const char* name)
{
    if (parent.Fd < 0) {
        errno = EBADF;
        return false;
    }
    // The child is opened before Adopt closes the old descriptor, so a list may be its own parent
    // and descend in place. O_NOFOLLOW guards the last component only: name must be a single
    // entry, not a path.
    return Adopt(::openat(parent.Fd, name, FolderFlags | O_NOFOLLOW));
}

bool TDirList::OpenBeneath(const TDirList& start, const std::string& relativePath)
{
    if (start.Fd < 0) {
        errno = EBADF;
        return false;
    }
    // Must start zeroed: openat2 rejects a non-zero mode when no file is being created.
    open_how how {};
    how.flags = FolderFlags | O_NOFOLLOW;
    // "a/../b" stays beneath start and opens; "a/../../b" and an absolute path are refused.
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
    const long fd = ::syscall(SYS_openat2, start.Fd, relativePath.c_str(), &how, sizeof how);
    return Adopt(static_cast<int>(fd));
}

bool TDirList::Share(const TDirList& other)
{
    if (other.Fd < 0) {
        errno = EBADF;
        return false;
    }
    // A duplicated descriptor shares its file offset with the original, so listing or seeking
    // through one moves the other. Lookups by name do not use the offset.
    return Adopt(::fcntl(other.Fd, F_DUPFD_CLOEXEC, 0));
}

void TDirList::Close()
{
    if (Fd >= 0)
        ::close(Fd);
    Fd = -1;
    Buffer.reset();
    Used = Offset = 0;
    AtEnd = false;
    Forget();
}

// Drops what was read ahead and not handed out: a reopened folder reads it again from Pos.
void TDirList::Forget()
{
    Read.clear();
    Names.clear();
    Handed = 0;
}

// The position is the file system's own marker, not an entry count, so only values from Position()
// make sense here. Whatever was buffered belongs to the old place and is dropped even if lseek
// fails.
bool TDirList::Seek(std::int64_t position)
{
    Used = Offset = 0;
    AtEnd = false;
    Forget();
    if (Fd < 0 || ::lseek(Fd, static_cast<off_t>(position), SEEK_SET) < 0)
        return false;
    Pos = position;
    return true;
}

bool TDirList::Fill()
{
    if (AtEnd)
        return false;
    if (!Buffer)
        Buffer = std::make_unique<char[]>(BufferSize);
    ssize_t n;
    do
        n = ::getdents64(Fd, Buffer.get(), BufferSize);
    while (n < 0 && errno == EINTR);
    // A read error (the card pulled out) ends the folder like its last entry.
    Used = n > 0 ? static_cast<std::size_t>(n) : 0;
    Offset = 0;
    AtEnd = Used == 0;
    return Used > 0;
}

// The name must already be in Names. A stat is made only for a wanted regular file or an unknown
// type: an unwanted file keeps size -1, while a file of unknown type gets its size regardless.
void TDirList::Classify(TRead& entry, unsigned char type, const TSizeWanted& wanted) const
{
    const char* name = Names.data() + entry.NameAt;
    if (type == DT_DIR) {
        entry.Kind = TEntryKind::Folder;
        return;
    }
    if (type == DT_REG) {
        entry.Kind = TEntryKind::File;
        if (!wanted || !wanted(name))
            return;
    } else if (type != DT_UNKNOWN) {
        entry.Kind = TEntryKind::Other;
        return;
    }
    struct stat st {};
    // An entry that vanished since it was listed becomes Other.
    entry.Kind = ::fstatat(Fd, name, &st, AT_SYMLINK_NOFOLLOW) == 0 ? KindOf(st.st_mode) : TEntryKind::Other;
    if (entry.Kind == TEntryKind::File)
        entry.Size = static_cast<std::int64_t>(st.st_size);
}

std::size_t TDirList::ReadAhead(std::size_t maxEntries, const TSizeWanted& wanted)
{
    // Names is reused once everything is handed out, which ends the life of the views given
    // earlier.
    if (Handed == Read.size())
        Forget();
    std::size_t count = 0;
    // A walk given up on reads no further.
    while (Fd >= 0 && count < maxEntries && FileProgress()) {
        if (Offset >= Used && !Fill())
            break;
        const auto* d = reinterpret_cast<const struct dirent64*>(Buffer.get() + Offset);
        Offset += d->d_reclen;
        if (IsDotOrDotDot(d->d_name)) {
            // Moves the resume point past the dot entry. If "a" ends at 10 and ".." at 11, "a"
            // gets After 11, and a resumed listing does not meet ".." again.
            if (Read.size() == Handed)
                Pos = static_cast<std::int64_t>(d->d_off);
            else
                Read.back().After = static_cast<std::int64_t>(d->d_off);
            continue;
        }
        TRead entry;
        // Kept as an offset, because Names may move in memory as it grows.
        entry.NameAt = Names.size();
        entry.After = static_cast<std::int64_t>(d->d_off);
        Names.append(d->d_name).push_back('\0');
        Classify(entry, d->d_type, wanted);
        Read.push_back(entry);
        ++count;
    }
    return count;
}

TDirEntry TDirList::EntryOf(const TRead& read) const
{
    TDirEntry entry;
    entry.Name = std::string_view(Names.data() + read.NameAt);
    entry.Kind = read.Kind;
    entry.Size = read.Size;
    return entry;
}

TDirEntry TDirList::AheadAt(std::size_t i) const { return EntryOf(Read[Handed + i]); }

bool TDirList::Next(TDirEntry& entry)
{
    if (Ahead() == 0 && ReadAhead(1, nullptr) == 0)
        return false;
    const TRead& read = Read[Handed++];
    // With three entries read and one handed out, Pos is the end of the first, so a reopened
    // folder reads the other two again.
    Pos = read.After;
    entry = EntryOf(read);
    return true;
}

std::int64_t TDirList::FileSize(const char* name) const
{
    struct stat st {};
    const bool file = Fd >= 0 && ::fstatat(Fd, name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode);
    FileProgress();
    if (!file)
        return -1;
    return static_cast<std::int64_t>(st.st_size);
}

// An empty file has size 0 and counts as present; an empty name is answered without asking the
// file system.
bool TDirList::HasFile(const char* name) const { return name[0] != 0 && FileSize(name) >= 0; }

// Asks for the kind and identity alone: reading a FUSE folder's listing makes its access
// time stale, and a full stat would wait for the card's daemon to send it again.
bool TDirList::IsEntryOf(const TDirList& parent, const char* name) const
{
    struct statx st {};
    const bool listed =
        parent.Fd >= 0 && ::statx(parent.Fd, name, AT_SYMLINK_NOFOLLOW, STATX_TYPE | STATX_INO, &st) == 0;
    FileProgress();
    // A file system may leave fields unfilled, so both must be confirmed in the mask. Dev and Ino
    // outlive Close, so this list may be closed; only parent must be open.
    return listed && (st.stx_mask & (STATX_TYPE | STATX_INO)) == (STATX_TYPE | STATX_INO) && S_ISDIR(st.stx_mode) &&
           static_cast<std::uint64_t>(makedev(st.stx_dev_major, st.stx_dev_minor)) == Dev && st.stx_ino == Ino;
}

bool TDirList::IsMountPoint() const
{
    struct stat parent {};
    // The root folder is its own parent and so answers false, as does a bind mount from the same
    // file system.
    return Fd >= 0 && ::fstatat(Fd, "..", &parent, 0) == 0 && static_cast<std::uint64_t>(parent.st_dev) != Dev;
}

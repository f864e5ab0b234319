#include "platform/DirList.h"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

// Linux: getdents64 hands whole batches of entries with their type, so most entries need
// no stat at all. Another POSIX system needs another reader behind the same class.

namespace {

constexpr std::size_t BufferSize = 32 * 1024;
constexpr int FolderFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;

bool IsDotOrDotDot(const char* name)
{
    return name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0));
}

} // namespace

TDirList::TDirList() = default;

TDirList::~TDirList() { Close(); }

TDirList::TDirList(TDirList&& other) noexcept { *this = std::move(other); }

TDirList& TDirList::operator=(TDirList&& other) noexcept
{
    if (this != &other) {
        Close();
        Fd = std::exchange(other.Fd, -1);
        Buffer = std::move(other.Buffer);
        Used = std::exchange(other.Used, 0);
        Offset = std::exchange(other.Offset, 0);
        Pos = other.Pos;
        Dev = other.Dev;
        Ino = other.Ino;
    }
    return *this;
}

bool TDirList::Adopt(int fd)
{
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
    return Adopt(::openat(parent.Fd, name, FolderFlags | O_NOFOLLOW));
}

void TDirList::Close()
{
    if (Fd >= 0)
        ::close(Fd);
    Fd = -1;
    Buffer.reset();
    Used = Offset = 0;
}

bool TDirList::Seek(std::int64_t position)
{
    Used = Offset = 0;
    if (Fd < 0 || ::lseek(Fd, static_cast<off_t>(position), SEEK_SET) < 0)
        return false;
    Pos = position;
    return true;
}

bool TDirList::Fill()
{
    if (!Buffer)
        Buffer = std::make_unique<char[]>(BufferSize);
    ssize_t n;
    do
        n = ::getdents64(Fd, Buffer.get(), BufferSize);
    while (n < 0 && errno == EINTR);
    // A read error (the card pulled out) ends the folder like its last entry.
    Used = n > 0 ? static_cast<std::size_t>(n) : 0;
    Offset = 0;
    return Used > 0;
}

void TDirList::Classify(TDirEntry& entry, unsigned char type) const
{
    entry.Size = -1;
    if (type == DT_DIR) {
        entry.Kind = TEntryKind::Folder;
    } else if (type == DT_REG) {
        entry.Kind = TEntryKind::File;
    } else if (type != DT_UNKNOWN) {
        entry.Kind = TEntryKind::Other;
    } else {
        struct stat st {};
        bool known = ::fstatat(Fd, entry.Name.data(), &st, AT_SYMLINK_NOFOLLOW) == 0;
        entry.Kind = !known ? TEntryKind::Other
                   : S_ISDIR(st.st_mode) ? TEntryKind::Folder
                   : S_ISREG(st.st_mode) ? TEntryKind::File
                                         : TEntryKind::Other;
        if (entry.Kind == TEntryKind::File)
            entry.Size = static_cast<std::int64_t>(st.st_size);
    }
}

bool TDirList::Next(TDirEntry& entry)
{
    while (Fd >= 0) {
        if (Offset >= Used && !Fill())
            return false;
        const auto* d = reinterpret_cast<const struct dirent64*>(Buffer.get() + Offset);
        Offset += d->d_reclen;
        Pos = static_cast<std::int64_t>(d->d_off);
        if (IsDotOrDotDot(d->d_name))
            continue;
        entry.Name = d->d_name;
        Classify(entry, d->d_type);
        return true;
    }
    return false;
}

std::int64_t TDirList::FileSize(const char* name) const
{
    struct stat st {};
    if (Fd < 0 || ::fstatat(Fd, name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode))
        return -1;
    return static_cast<std::int64_t>(st.st_size);
}

bool TDirList::HasFile(const char* name) const { return name[0] != 0 && FileSize(name) >= 0; }

bool TDirList::IsMountPoint() const
{
    struct stat parent {};
    return Fd >= 0 && ::fstatat(Fd, "..", &parent, 0) == 0 && static_cast<std::uint64_t>(parent.st_dev) != Dev;
}

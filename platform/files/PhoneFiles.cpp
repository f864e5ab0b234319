/*
 * Stores an uploaded file under a temporary name until it is complete, and makes, renames, empties
 * and removes folders. A TUploadFile goes through Create, any number of Write calls, then Commit
 * or Discard; its destructor discards what was not committed. EmptyFolder and RemoveTree share
 * EmptyAt, which works from open folder descriptors and does not follow links.
 */
#include "platform/files/PhoneFiles.h"

#include <cerrno>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace {

// Removes the entries of the open folder fd, then closes it.
void EmptyAt(int fd)
{
    // On success the stream owns fd and closedir closes it; on failure fd is still ours to close.
    DIR* dir = fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return;
    }
    while (dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        struct stat st {};
        if (fstatat(dirfd(dir), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        if (S_ISDIR(st.st_mode)) {
            // O_NOFOLLOW also covers a folder replaced by a link since the fstatat call.
            const int sub = openat(dirfd(dir), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (sub >= 0)
                EmptyAt(sub);
            // Fails when something inside could not be removed; RemoveTree then notices through
            // its own rmdir.
            unlinkat(dirfd(dir), name.c_str(), AT_REMOVEDIR);
        } else {
            unlinkat(dirfd(dir), name.c_str(), 0);
        }
    }
    closedir(dir);
}

} // namespace

TUploadFile::~TUploadFile() { Discard(); }

bool TUploadFile::Create(const std::string& path)
{
    Discard();
    // O_EXCL refuses an existing name. Path is set only on success, so Discard never deletes a
    // file that was not created here.
    Fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0640);
    Path = Fd >= 0 ? path : std::string();
    return Fd >= 0;
}

// Continues after short writes. On false the partial file remains until Discard.
bool TUploadFile::Write(const char* data, std::size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(Fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

bool TUploadFile::Commit(const std::string& finalPath)
{
    // Some file systems report a failed write only at close, so the final name is given only if it
    // succeeds. The temporary name goes either way.
    const bool closed = ::close(Fd) == 0;
    Fd = -1;
    // link() refuses an existing name, so a file of the same name is never replaced.
    const bool named = closed && ::link(Path.c_str(), finalPath.c_str()) == 0;
    ::unlink(Path.c_str());
    Path.clear();
    return named;
}

void TUploadFile::Discard()
{
    if (Fd < 0)
        return;
    ::close(Fd);
    Fd = -1;
    ::unlink(Path.c_str());
    Path.clear();
}

bool MakeSharedFolder(const std::string& path)
{
    // The umask trims mkdir's mode, hence the chmod. The set-group-ID bit makes new entries
    // inherit the folder's group. A folder already there keeps its mode.
    if (::mkdir(path.c_str(), 02770) == 0)
        ::chmod(path.c_str(), 02770); // past the umask
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::int64_t FreeDiskBytes(const std::string& path)
{
    struct statvfs fs {};
    if (::statvfs(path.c_str(), &fs) != 0)
        return -1;
    // f_bavail counts what unprivileged processes may use, in units of f_frsize.
    return static_cast<std::int64_t>(fs.f_bavail) * static_cast<std::int64_t>(fs.f_frsize);
}

bool RemoveTree(const std::string& path)
{
    struct stat st {};
    // A path that does not exist counts as removed.
    if (::lstat(path.c_str(), &st) != 0)
        return errno == ENOENT;
    if (S_ISDIR(st.st_mode)) {
        const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd >= 0)
            EmptyAt(fd);
        return ::rmdir(path.c_str()) == 0;
    }
    return ::unlink(path.c_str()) == 0;
}

bool RenameFolder(const std::string& from, const std::string& to)
{
    // renameat2 with RENAME_NOREPLACE: a folder that appeared meanwhile is never replaced.
    return ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0;
}

// The folder itself stays; one that is missing or is a link is left alone.
void EmptyFolder(const std::string& folder)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0)
        EmptyAt(fd);
}

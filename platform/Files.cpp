#include "platform/Files.h"

#include "platform/BoundedFiles.h"
#include "platform/Errors.h"
#include "platform/Paths.h"
#include "platform/SharedFiles.h"
#include "platform/Text.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <limits.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr std::string_view TemporaryEnd = ".tmp";

std::string Reason(int error) { return std::strerror(error); }

struct Fd {
    int fd;
    explicit Fd(int f) : fd(f) {}
    ~Fd() { if (fd >= 0) ::close(fd); }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
};

// Written in chunks, so that a slow but living file server shows progress (BoundedFiles.h).
constexpr std::size_t WriteChunk = 1 << 20;

bool WriteAll(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        ssize_t n = ::write(fd, bytes.data(), std::min(bytes.size(), WriteChunk));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0 || !FileChunkWritten(fd))
            return false;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

[[noreturn]] void CannotCreate(std::string_view path, int error)
{
    throw EFCreateError("Cannot create file \"" + NativePath(path) + "\". " + Reason(error));
}

// This host's name as it may stand in a file name: letters, digits, "-" and "." only.
const std::string& HostTag()
{
    static const std::string tag = [] {
        char name[HOST_NAME_MAX + 1] = {};
        std::string out;
        if (::gethostname(name, sizeof name - 1) == 0)
            out = name;
        for (char& c : out)
            if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '.'))
                c = '-';
        return out.empty() ? std::string("host") : out;
    }();
    return tag;
}

std::string ReadyFor(const std::string& nativeTarget) { return ReadyName(nativeTarget, HostTag()); }

std::string TemporaryFor(const std::string& nativeTarget)
{
    return nativeTarget + "~" + HostTag() + "~" + std::to_string(::getpid()) + std::string(TemporaryEnd);
}

// True for a temporary file name of this host whose process has ended. The process that
// sweeps counts as ended: it has written nothing yet, and a kiosk before a restart may have
// had the same id.
bool IsStaleOwnTemporary(std::string_view name)
{
    if (name.size() <= TemporaryEnd.size() || !name.ends_with(TemporaryEnd))
        return false;
    name.remove_suffix(TemporaryEnd.size());
    const std::size_t pidStart = name.rfind('~');
    if (pidStart == std::string_view::npos || pidStart == 0)
        return false;
    const std::string_view pidText = name.substr(pidStart + 1);
    pid_t pid = 0;
    const auto [end, error] = std::from_chars(pidText.data(), pidText.data() + pidText.size(), pid);
    if (pidText.empty() || error != std::errc() || end != pidText.data() + pidText.size() || pid <= 0)
        return false;
    const std::size_t hostStart = name.rfind('~', pidStart - 1);
    if (hostStart == std::string_view::npos || hostStart == 0 ||
        name.substr(hostStart + 1, pidStart - hostStart - 1) != HostTag())
        return false;
    if (pid == ::getpid())
        return true;
    return ::kill(pid, 0) != 0 && errno == ESRCH;
}

// The target whose replacement by this host waits under the name, or "" for other names.
std::string_view ReplacedBy(std::string_view name)
{
    const std::string ready = ReadyName("", HostTag());
    if (name.size() <= ready.size() || !name.ends_with(ready))
        return {};
    return name.substr(0, name.size() - ready.size());
}

void FlushFolderOf(const std::string& nativePath)
{
    const std::string folder = ExtractFilePath(nativePath);
    Fd dir(::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.fd >= 0)
        ::fsync(dir.fd);
}

// Writes bytes to a new file and flushes it; the errno of the failure, 0 on success.
int WriteFlushed(const std::string& nativePath, std::string_view bytes)
{
    Fd f(::open(nativePath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
    if (f.fd < 0)
        return errno;
    if (!WriteAll(f.fd, bytes) || ::fsync(f.fd) != 0)
        return errno ? errno : EIO;
    const int fd = f.fd;
    f.fd = -1;
    return ::close(fd) != 0 ? errno : 0;
}

bool IsFolderEntry(int folder, const dirent& entry)
{
    if (entry.d_type != DT_UNKNOWN)
        return entry.d_type == DT_DIR;
    struct stat st {};
    return ::fstatat(folder, entry.d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode);
}

bool IsFileEntry(int folder, const dirent& entry)
{
    if (entry.d_type != DT_UNKNOWN)
        return entry.d_type == DT_REG;
    struct stat st {};
    return ::fstatat(folder, entry.d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode);
}

// Sweeps the folder open as fd (which it takes over) and, while levels are left, its sub-folders.
void SweepFolder(int fd, int depth, int levels)
{
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return;
    }
    while (const dirent* entry = ::readdir(dir)) {
        if (!FileProgress())
            break;
        const std::string_view name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        if (depth < levels && IsFolderEntry(::dirfd(dir), *entry)) {
            const int child = ::openat(::dirfd(dir), entry->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (child >= 0)
                SweepFolder(child, depth + 1, levels);
        } else if (depth > 0 && IsStaleOwnTemporary(name) && IsFileEntry(::dirfd(dir), *entry)) {
            ::unlinkat(::dirfd(dir), entry->d_name, 0);
        } else if (const std::string_view target = ReplacedBy(name);
                   depth > 0 && !target.empty() && IsFileEntry(::dirfd(dir), *entry)) {
            SettleReplacement(::dirfd(dir), std::string(name), std::string(target));
        }
    }
    ::closedir(dir);
}

} // namespace

bool FileExists(std::string_view path)
{
    if (IsBoundedPath(path))
        return BoundedAnswer(path, "Cannot open file", false, [p = std::string(path)] {
            return FileExists(p) || (RecoverReplaced(ReadyFor(NativePath(p)), NativePath(p)) && FileExists(p));
        });
    struct stat st {};
    return ::lstat(NativePath(path).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool DirectoryExists(std::string_view path)
{
    if (IsBoundedPath(path))
        return BoundedAnswer(path, "Cannot open folder", false, [p = std::string(path)] { return DirectoryExists(p); });
    struct stat st {};
    return ::stat(NativePath(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool CreateDir(std::string_view path)
{
    if (IsBoundedPath(path))
        return BoundedAnswer(path, "Cannot create folder", true, [p = std::string(path)] { return CreateDir(p); });
    return ::mkdir(NativePath(path).c_str(), 0777) == 0;
}

bool CreateDir(std::string_view path, std::string& reason)
{
    if (CreateDir(path))
        return true;
    reason = Reason(errno);
    return false;
}

bool RenameFile(std::string_view from, std::string_view to)
{
    if (IsBoundedPath(from) || IsBoundedPath(to))
        return BoundedAnswer(from, "Cannot rename file", true,
                             [f = std::string(from), t = std::string(to)] { return RenameFile(f, t); });
    return RenameShared(NativePath(from), NativePath(to)) == 0;
}

namespace {

// Removing is how callers clean up after a failure: on a root that does not answer it only
// answers no, so that the failure which led there is the one the customer is told.
bool QuietlyBounded(std::string_view path, std::function<bool()> op)
{
    struct Answer {
        bool Yes = false;
        int Error = 0;
    };
    try {
        const Answer answer = Bounded<Answer>(path, "Cannot delete", true, [op = std::move(op)] {
            errno = 0;
            Answer a;
            a.Yes = op();
            a.Error = errno;
            return a;
        });
        errno = answer.Error;
        return answer.Yes;
    } catch (const std::exception&) {
        errno = ETIMEDOUT;
        return false;
    }
}

} // namespace

bool DeleteFile(std::string_view path)
{
    if (IsBoundedPath(path))
        return QuietlyBounded(path, [p = std::string(path)] { return DeleteFile(p); });
    return UnlinkShared(NativePath(path)) == 0;
}

bool RemoveDir(std::string_view path)
{
    if (IsBoundedPath(path))
        return QuietlyBounded(path, [p = std::string(path)] { return RemoveDir(p); });
    return ::rmdir(NativePath(path).c_str()) == 0;
}

std::string ReadFileBytes(std::string_view path)
{
    if (IsBoundedPath(path))
        return Bounded<std::string>(path, "Cannot open file", false, [p = std::string(path)] {
            RecoverReplaced(ReadyFor(NativePath(p)), NativePath(p));
            return ReadFileBytes(p);
        });
    Fd f(::open(NativePath(path).c_str(), O_RDONLY | O_CLOEXEC));
    struct stat st {};
    if (f.fd < 0 || ::fstat(f.fd, &st) != 0 || S_ISDIR(st.st_mode))
        throw EFOpenError("Cannot open file \"" + NativePath(path) + "\". " + Reason(f.fd < 0 ? errno : EISDIR));
    std::string bytes;
    char buffer[65536];
    for (;;) {
        ssize_t n = ::read(f.fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            throw EFOpenError("Cannot open file \"" + NativePath(path) + "\". " + Reason(errno));
        if (n == 0)
            break;
        FileProgress();
        bytes.append(buffer, static_cast<std::size_t>(n));
    }
    return bytes;
}

void WriteFileAtomic(std::string_view path, std::string_view bytes)
{
    if (IsBoundedPath(path))
        return RunBounded(path, "Cannot create file", true,
                          [p = std::string(path), b = std::string(bytes)] { WriteFileAtomic(p, b); });
    const std::string target = NativePath(path);
    const std::string temp = TemporaryFor(target);
    if (const int error = WriteFlushed(temp, bytes)) {
        ::unlink(temp.c_str());
        CannotCreate(path, error);
    }
    if (const int error = ReplaceFile(temp, ReadyFor(target), target)) {
        ::unlink(temp.c_str());
        CannotCreate(path, error);
    }
    // Make the rename itself durable.
    FlushFolderOf(target);
}

bool DuplicateFile(std::string_view from, std::string_view to)
{
    if (IsBoundedPath(from) || IsBoundedPath(to))
        return BoundedAnswer(to, "Cannot create file", true,
                             [f = std::string(from), t = std::string(to)] { return DuplicateFile(f, t); });
    const std::string source = NativePath(from);
    const std::string target = NativePath(to);
    struct stat st {};
    if (::lstat(source.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    // Already one file: a replacement through the ready name would leave that name behind.
    struct stat existing {};
    if (::lstat(target.c_str(), &existing) == 0 && existing.st_dev == st.st_dev && existing.st_ino == st.st_ino)
        return true;
    const std::string temp = TemporaryFor(target);
    ::unlink(temp.c_str());
    if (::link(source.c_str(), temp.c_str()) != 0) {
        // A file system without hard links (FAT, some shares) gets a copy instead.
        if (errno != EPERM && errno != EXDEV && errno != EOPNOTSUPP && errno != ENOSYS && errno != EMLINK)
            CannotCreate(to, errno);
        if (const int error = WriteFlushed(temp, ReadFileBytes(from))) {
            ::unlink(temp.c_str());
            CannotCreate(to, error);
        }
    }
    const int error = ReplaceFile(temp, ReadyFor(target), target);
    // rename leaves both names when they already were one file: the temporary goes either way.
    ::unlink(temp.c_str());
    if (error != 0)
        CannotCreate(to, error);
    FlushFolderOf(target);
    return true;
}

void SweepStaleTemporaries(std::string_view Root, int Levels)
{
    if (IsBoundedPath(Root))
        return RunBounded(Root, "Cannot open folder", false,
                          [r = std::string(Root), Levels] { SweepStaleTemporaries(r, Levels); });
    const int fd = ::open(NativePath(Root).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0)
        SweepFolder(fd, 0, Levels);
}

std::vector<std::string> LoadTextLines(std::string_view path)
{
    std::vector<std::string> lines = SplitLines(ReadFileBytes(path));
    for (auto& line : lines)
        line = Cp1251ToUtf8(line);
    return lines;
}

void SaveTextLines(std::string_view path, const std::vector<std::string>& lines)
{
    WriteFileAtomic(path, Utf8ToCp1251(JoinLinesCrLf(lines)));
}

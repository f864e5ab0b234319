#include "platform/files/Files.h"

#include "platform/files/BoundedFiles.h"
#include "platform/system/Errors.h"
#include "platform/files/Paths.h"
#include "platform/files/SharedFiles.h"
#include "platform/text/Text.h"

#include <algorithm>
#include <atomic>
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
#include <mutex>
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
    FileFailed(error);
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

std::string FirstLine(const char* file)
{
    std::FILE* f = std::fopen(file, "re");
    if (!f)
        return {};
    char line[256] = {};
    const bool read = std::fgets(line, sizeof line, f) != nullptr;
    std::fclose(f);
    return read ? line : "";
}

// This boot's id, its hexadecimal digits only; "" where the system does not tell.
const std::string& BootId()
{
    static const std::string id = [] {
        std::string digits;
        for (const char c : FirstLine("/proc/sys/kernel/random/boot_id"))
            if (std::isxdigit(static_cast<unsigned char>(c)))
                digits += c;
        return digits.substr(0, 12);
    }();
    return id;
}

// When process Pid started, in clock ticks since boot; "" when it does not run.
std::string StartTime(pid_t pid)
{
    const std::string stat = FirstLine(("/proc/" + std::to_string(pid) + "/stat").c_str());
    const std::size_t close = stat.rfind(')');
    if (close == std::string::npos)
        return {};
    // The fields after the name: state is the 3rd of the line, the start time the 22nd.
    std::size_t p = close + 1;
    for (int field = 3; field < 22 && p != std::string::npos; ++field)
        p = stat.find(' ', p + 1);
    if (p == std::string::npos)
        return {};
    const std::size_t end = stat.find_first_of(" \n", p + 1);
    return stat.substr(p + 1, end == std::string::npos ? std::string::npos : end - p - 1);
}

std::string InstanceOf(pid_t pid)
{
    const std::string start = StartTime(pid);
    if (start.empty() && !BootId().empty())
        return {};
    return std::to_string(pid) + "." + (start.empty() ? "0" : start) + "." + (BootId().empty() ? "0" : BootId());
}

// This process's tag, made again in a child after a fork: the child is a process of its own.
std::string OwnTag()
{
    static std::mutex lock;
    static pid_t madeFor = 0;
    static std::string tag;
    std::lock_guard guard(lock);
    if (madeFor != ::getpid()) {
        madeFor = ::getpid();
        tag = HostTag() + "~" + InstanceOf(madeFor);
    }
    return tag;
}

// True while the process an owner tag's instance ("id.start.boot") names still runs.
bool Runs(std::string_view instance)
{
    const std::size_t dot = instance.find('.');
    pid_t pid = 0;
    const auto [end, error] = std::from_chars(instance.data(), instance.data() + std::min(dot, instance.size()), pid);
    if (dot == std::string_view::npos || error != std::errc() || end != instance.data() + dot || pid <= 0)
        return false;
    if (BootId().empty())
        return ::kill(pid, 0) == 0 || errno != ESRCH;
    const std::string now = InstanceOf(pid);
    return !now.empty() && now == instance;
}

constexpr std::string_view ReadyKind = "ready";
constexpr std::string_view OldKind = "old";
constexpr std::string_view PendingKind = "pending";
// The last line of a complete record of pending names.
constexpr std::string_view PendingEnd = ".";

// A temporary name taken apart: Target~Host~Instance~Kind.tmp.
struct TTemporaryName {
    std::string_view Target, Host, Instance, Kind;
};

bool ParseTemporary(std::string_view name, TTemporaryName& parts)
{
    if (name.size() <= TemporaryEnd.size() || !name.ends_with(TemporaryEnd))
        return false;
    name.remove_suffix(TemporaryEnd.size());
    std::string_view* pieces[] = {&parts.Kind, &parts.Instance, &parts.Host};
    for (std::string_view* piece : pieces) {
        const std::size_t mark = name.rfind('~');
        if (mark == std::string_view::npos || mark == 0)
            return false;
        *piece = name.substr(mark + 1);
        name = name.substr(0, mark);
    }
    parts.Target = name;
    return !parts.Kind.empty() && !parts.Instance.empty();
}

// True for a temporary name left by a process of this host that no longer runs.
bool IsStale(const TTemporaryName& parts) { return parts.Host == HostTag() && !Runs(parts.Instance); }

bool IsDigits(std::string_view text)
{
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::string ReadyFor(const std::string& nativeTarget) { return ReadyName(nativeTarget, OwnTag()); }
std::string OldFor(const std::string& nativeTarget) { return OldName(nativeTarget, OwnTag()); }

// Every temporary of this process gets a number of its own.
std::atomic<unsigned> TemporaryNumber{0};

std::string NextTemporary(const std::string& nativeBase, std::string_view kind = {})
{
    return nativeBase + "~" + OwnTag() + "~" + std::string(kind) + std::to_string(++TemporaryNumber) +
           std::string(TemporaryEnd);
}

// How often a temporary name that is taken (left over, or planted) is passed over for the next.
constexpr int TemporaryTries = 100;

// Creates a new temporary file beside nativeBase, exclusively and never through a link;
// its descriptor (name in temp), or -1 with errno.
int CreateTemporary(const std::string& nativeBase, std::string& temp, std::string_view kind = {})
{
    for (int tries = 0; tries < TemporaryTries; ++tries) {
        temp = NextTemporary(nativeBase, kind);
        const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

void FlushFolderOf(const std::string& nativePath)
{
    const std::string folder = ExtractFilePath(nativePath);
    Fd dir(::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.fd >= 0)
        ::fsync(dir.fd);
}

// Writes bytes to a new temporary file beside nativeTarget and flushes it; the errno of the
// failure, 0 on success (its name in temp either way, "" when none was made).
int WriteFlushed(const std::string& nativeTarget, std::string_view bytes, std::string& temp)
{
    Fd f(CreateTemporary(nativeTarget, temp));
    if (f.fd < 0) {
        temp.clear();
        return errno;
    }
    if (!WriteAll(f.fd, bytes) || ::fsync(f.fd) != 0)
        return errno ? errno : EIO;
    const int fd = f.fd;
    f.fd = -1;
    return ::close(fd) != 0 ? errno : 0;
}

void Unlink(const std::string& path)
{
    if (!path.empty())
        UnlinkShared(path);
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

// The names a stopped process recorded, or none when its record is not complete.
std::vector<std::string> PendingNames(int folder, const char* record)
{
    std::string bytes;
    Fd f(::openat(folder, record, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    char buffer[4096];
    for (ssize_t n; f.fd >= 0 && (n = ::read(f.fd, buffer, sizeof buffer)) > 0 && bytes.size() < (1 << 20);)
        bytes.append(buffer, static_cast<std::size_t>(n));
    std::vector<std::string> names = SplitLines(bytes);
    // Written whole before the operation began, or the operation did not begin.
    if (names.empty() || names.back() != PendingEnd)
        return {};
    names.pop_back();
    return names;
}

struct TFolderSweep {
    int Levels;
    const TSettlePending& Settle;
};

// Sweeps the folder open as fd (which it takes over), whose native path is path, and, while
// levels are left, its sub-folders.
void SweepFolder(int fd, const std::string& path, int depth, const TFolderSweep& sweep)
{
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return;
    }
    std::vector<std::pair<std::string, std::string>> replaced; // target, owner
    std::vector<std::string> records;
    while (const dirent* entry = ::readdir(dir)) {
        if (!FileProgress())
            break;
        const std::string_view name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        TTemporaryName parts;
        if (depth < sweep.Levels && IsFolderEntry(::dirfd(dir), *entry)) {
            const int child = ::openat(::dirfd(dir), entry->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (child >= 0)
                SweepFolder(child, path + "/" + entry->d_name, depth + 1, sweep);
        } else if (depth > 0 && ParseTemporary(name, parts) && IsStale(parts) && IsFileEntry(::dirfd(dir), *entry)) {
            if (IsDigits(parts.Kind))
                ::unlinkat(::dirfd(dir), entry->d_name, 0);
            else if (parts.Kind == ReadyKind || parts.Kind == OldKind)
                replaced.emplace_back(parts.Target, std::string(parts.Host) + "~" + std::string(parts.Instance));
            else if (parts.Kind.starts_with(PendingKind) && IsDigits(parts.Kind.substr(PendingKind.size())))
                records.emplace_back(name);
        }
    }
    // Replacements first: the records are settled against the order file they left.
    for (const auto& [target, owner] : replaced)
        SettleReplacement(::dirfd(dir), ReadyName(target, owner), OldName(target, owner), target);
    for (const std::string& record : records) {
        const std::vector<std::string> names = PendingNames(::dirfd(dir), record.c_str());
        if (names.empty() || !sweep.Settle || sweep.Settle(path, names))
            ::unlinkat(::dirfd(dir), record.c_str(), 0);
    }
    ::closedir(dir);
}

} // namespace

bool FileExists(std::string_view path)
{
    if (IsBoundedPath(path))
        return BoundedAnswer(path, "Cannot open file", false, [p = std::string(path)] {
            return FileExists(p) || (RecoverReplaced(OldFor(NativePath(p)), NativePath(p)) && FileExists(p));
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
            RecoverReplaced(OldFor(NativePath(p)), NativePath(p));
            return ReadFileBytes(p);
        });
    Fd f(::open(NativePath(path).c_str(), O_RDONLY | O_CLOEXEC));
    struct stat st {};
    if (f.fd < 0 || ::fstat(f.fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        const int error = f.fd < 0 ? errno : EISDIR;
        FileFailed(error);
        throw EFOpenError("Cannot open file \"" + NativePath(path) + "\". " + Reason(error));
    }
    std::string bytes;
    char buffer[65536];
    for (;;) {
        ssize_t n = ::read(f.fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            FileFailed(errno);
            throw EFOpenError("Cannot open file \"" + NativePath(path) + "\". " + Reason(errno));
        }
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
    std::string temp;
    if (const int error = WriteFlushed(target, bytes, temp)) {
        Unlink(temp);
        CannotCreate(path, error);
    }
    if (const int error = ReplaceFile(temp, ReadyFor(target), OldFor(target), target)) {
        Unlink(temp);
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
    std::string temp;
    int linked = -1;
    for (int tries = 0; tries < TemporaryTries && linked != 0; ++tries) {
        temp = NextTemporary(target);
        linked = LinkShared(source, temp);
        if (linked != 0 && errno != EEXIST)
            break;
    }
    if (linked != 0) {
        // A file system without hard links (FAT, some shares) gets a copy instead.
        if (errno != EPERM && errno != EXDEV && errno != EOPNOTSUPP && errno != ENOSYS && errno != EMLINK)
            CannotCreate(to, errno);
        if (const int error = WriteFlushed(target, ReadFileBytes(from), temp)) {
            Unlink(temp);
            CannotCreate(to, error);
        }
    }
    const int error = ReplaceFile(temp, ReadyFor(target), OldFor(target), target);
    // rename leaves both names when they already were one file: the temporary goes either way.
    Unlink(temp);
    if (error != 0)
        CannotCreate(to, error);
    FlushFolderOf(target);
    return true;
}

std::string OwnerTag(int Pid)
{
    if (Pid == 0 || Pid == ::getpid())
        return OwnTag();
    const std::string instance = InstanceOf(Pid);
    return instance.empty() ? std::string() : HostTag() + "~" + instance;
}

std::string RecordPendingNames(std::string_view Base, const std::vector<std::string>& Names)
{
    if (IsBoundedPath(Base))
        return Bounded<std::string>(Base, "Cannot create file", true,
                                    [b = std::string(Base), Names] { return RecordPendingNames(b, Names); });
    std::string bytes;
    for (const std::string& name : Names)
        bytes += name + "\n";
    bytes += std::string(PendingEnd) + "\n";
    std::string record;
    Fd f(CreateTemporary(NativePath(Base), record, PendingKind));
    if (f.fd < 0 || !WriteAll(f.fd, bytes) || ::fsync(f.fd) != 0) {
        const int error = errno ? errno : EIO;
        if (f.fd >= 0)
            Unlink(record);
        // What cannot be done is the change of the file the record stands beside.
        CannotCreate(Base, error);
    }
    // The record must be there before anything it names is.
    FlushFolderOf(record);
    return record;
}

void DropPendingNames(const std::string& Record) { DeleteFile(Record); }

void SweepStaleTemporaries(std::string_view Root, int Levels, const TSettlePending& Settle)
{
    if (IsBoundedPath(Root))
        return RunBounded(Root, "Cannot open folder", false,
                          [r = std::string(Root), Levels, Settle] { SweepStaleTemporaries(r, Levels, Settle); });
    const std::string root = NativePath(Root);
    const int fd = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0)
        SweepFolder(fd, root, 0, TFolderSweep{Levels, Settle});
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

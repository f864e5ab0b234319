#include "platform/Files.h"

#include "platform/BoundedFiles.h"
#include "platform/Errors.h"
#include "platform/Paths.h"
#include "platform/SharedFiles.h"
#include "platform/Text.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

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

} // namespace

bool FileExists(std::string_view path)
{
    if (IsBoundedPath(path))
        return BoundedAnswer(path, "Cannot open file", false, [p = std::string(path)] {
            return FileExists(p) || (RecoverReplaced(NativePath(p)) && FileExists(p));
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
        return BoundedAnswer(path, "Cannot delete file", true, [p = std::string(path)] { return DeleteFile(p); });
    return UnlinkShared(NativePath(path)) == 0;
}

std::string ReadFileBytes(std::string_view path)
{
    if (IsBoundedPath(path))
        return Bounded<std::string>(path, "Cannot open file", false, [p = std::string(path)] {
            RecoverReplaced(NativePath(p));
            return ReadFileBytes(p);
        });
    Fd f(::open(NativePath(path).c_str(), O_RDONLY | O_CLOEXEC));
    struct stat st {};
    if (f.fd < 0 || ::fstat(f.fd, &st) != 0 || S_ISDIR(st.st_mode))
        throw EFOpenError("Cannot open file \"" + std::string(path) + "\". " +
                          Reason(f.fd < 0 ? errno : EISDIR));
    std::string bytes;
    char buffer[65536];
    for (;;) {
        ssize_t n = ::read(f.fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            throw EFOpenError("Cannot open file \"" + std::string(path) + "\". " + Reason(errno));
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
    const std::string temp = target + ".tmp" + std::to_string(::getpid());
    auto fail = [&](int error) {
        ::unlink(temp.c_str());
        throw EFCreateError("Cannot create file \"" + std::string(path) + "\". " + Reason(error));
    };
    {
        Fd f(::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
        if (f.fd < 0)
            fail(errno);
        if (!WriteAll(f.fd, bytes) || ::fsync(f.fd) != 0)
            fail(errno);
        if (::close(f.fd) != 0) {
            f.fd = -1;
            fail(errno);
        }
        f.fd = -1;
    }
    if (const int error = ReplaceFile(temp, target))
        fail(error);
    // Make the rename itself durable.
    std::string folder = ExtractFilePath(target);
    Fd dir(::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.fd >= 0)
        ::fsync(dir.fd);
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

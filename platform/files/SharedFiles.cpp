#include "platform/files/SharedFiles.h"

#include "platform/files/BoundedFiles.h"
#include "platform/files/Paths.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <mutex>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

// A sharing violation lasts while the other client reads the file; longer than this, and
// the customer is told.
constexpr auto SharingWait = std::chrono::milliseconds(2000);
static_assert(SharingWait < FileStallLimit, "waiting out another client must never be taken for a stall");
constexpr auto SharingPoll = std::chrono::milliseconds(50);

std::mutex FaultLock;
TFileFault& FaultSlot()
{
    static TFileFault* fault = new TFileFault;
    return *fault;
}

// The test's answer for this call: 0 to go on, an errno to fail with.
int InjectedFault(std::string_view call, const std::string& path)
{
    TFileFault fault;
    {
        std::lock_guard lock(FaultLock);
        fault = FaultSlot();
    }
    return fault ? fault(call, path) : 0;
}

template <class Call>
int WhileShared(std::string_view name, const std::string& path, Call call)
{
    const auto end = std::chrono::steady_clock::now() + SharingWait;
    for (;;) {
        if (const int fault = InjectedFault(name, path)) {
            errno = fault;
            return -1;
        }
        if (call() == 0)
            return 0;
        if (errno != EBUSY || std::chrono::steady_clock::now() >= end)
            return -1;
        std::this_thread::sleep_for(SharingPoll);
    }
}

bool IsRegular(const std::string& path)
{
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Whether two paths of the same depth are one name to the file system. Inode numbers cannot
// tell (a hard link is two names of one inode; a client may make the numbers up per name), so
// the listing of their folder does: it holds two names under both, one under one only.
bool OneName(const std::filesystem::path& a, const std::filesystem::path& b)
{
    if (a == b)
        return true;
    if (std::distance(a.begin(), a.end()) != std::distance(b.begin(), b.end()))
        return false;
    if (a.parent_path() != b.parent_path() && !OneName(a.parent_path(), b.parent_path()))
        return false;
    DIR* dir = ::opendir(a.parent_path().empty() ? "." : a.parent_path().c_str());
    if (!dir)
        return false;
    bool listedA = false, listedB = false;
    while (const dirent* entry = ::readdir(dir)) {
        listedA = listedA || a.filename() == entry->d_name;
        listedB = listedB || b.filename() == entry->d_name;
    }
    ::closedir(dir);
    return !(listedA && listedB);
}

} // namespace

std::string ReadyName(const std::string& Target, const std::string& Owner) { return Target + "~" + Owner + "~ready.tmp"; }

std::string OldName(const std::string& Target, const std::string& Owner) { return Target + "~" + Owner + "~old.tmp"; }

int ReplaceFile(const std::string& Temp, const std::string& Ready, const std::string& Old, const std::string& Target)
{
    if (RenameShared(Temp, Ready) != 0)
        return errno;
    // Until the old file is aside, a failure leaves it in place and the new one must not linger.
    auto dropNew = [&](int error) {
        UnlinkShared(Ready);
        return error;
    };
    // A caller that has given up on a stalled server was told the old file stays.
    if (!FileProgress())
        return dropNew(ETIMEDOUT);
    if (RenameShared(Ready, Target) == 0)
        return 0;
    if (errno != EEXIST)
        return dropNew(errno);
    // Not renamed over while another client holds it open: once it can be moved, it goes
    // aside first, so that a failure from here on can still put it back.
    if (RenameShared(Target, Old) != 0 && errno != ENOENT)
        return dropNew(errno);
    if (RenameShared(Ready, Target) == 0) {
        UnlinkShared(Old);
        return 0;
    }
    const int error = errno;
    // The caller tells of a failure: the old file is what a later look must find.
    RenameShared(Old, Target);
    UnlinkShared(Ready);
    return error;
}

bool RecoverReplaced(const std::string& Old, const std::string& Target)
{
    if (!IsRegular(Old))
        return false;
    struct stat st {};
    if (::lstat(Target.c_str(), &st) == 0) {
        errno = EEXIST;
        return false;
    }
    return errno == ENOENT && RenameShared(Old, Target) == 0;
}

void SettleReplacement(int Folder, const std::string& Ready, const std::string& Old, const std::string& Target)
{
    auto isFile = [Folder](const std::string& name) {
        struct stat st {};
        return ::fstatat(Folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode);
    };
    struct stat st {};
    if (::fstatat(Folder, Target.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 && errno == ENOENT) {
        // The old file if it was aside (its replacement was not finished), else the new one.
        const std::string& back = isFile(Old) ? Old : Ready;
        if (isFile(back) && ::renameat(Folder, back.c_str(), Folder, Target.c_str()) != 0)
            return;
    }
    for (const std::string* name : {&Ready, &Old})
        if (isFile(*name))
            ::unlinkat(Folder, name->c_str(), 0);
}

int RenameShared(const std::string& From, const std::string& To)
{
    return WhileShared("rename", From, [&] { return ::rename(From.c_str(), To.c_str()); });
}

int UnlinkShared(const std::string& Path)
{
    return WhileShared("unlink", Path, [&] { return ::unlink(Path.c_str()); });
}

int LinkShared(const std::string& From, const std::string& To)
{
    return WhileShared("link", To, [&] { return ::link(From.c_str(), To.c_str()); });
}

void InjectFileFaults(TFileFault Fault)
{
    std::lock_guard lock(FaultLock);
    FaultSlot() = std::move(Fault);
}

bool NameOneFile(std::string_view A, std::string_view B)
{
    if (IsBoundedPath(A) || IsBoundedPath(B))
        return Bounded<bool>(A, "Cannot open file", false,
                             [a = std::string(A), b = std::string(B)] { return NameOneFile(a, b); });
    const std::filesystem::path a = std::filesystem::path(NativePath(A)).lexically_normal();
    const std::filesystem::path b = std::filesystem::path(NativePath(B)).lexically_normal();
    struct stat st {};
    return ::lstat(a.c_str(), &st) == 0 && ::lstat(b.c_str(), &st) == 0 && OneName(a, b);
}

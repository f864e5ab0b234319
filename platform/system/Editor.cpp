#include "platform/system/Editor.h"

#include "platform/system/CommandLine.h"
#include "platform/system/Errors.h"
#include "platform/files/Files.h"
#include "platform/files/Paths.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

bool OnPath(const char* program)
{
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    for (std::size_t start = 0; start <= dirs.size();) {
        const std::size_t end = std::min(dirs.find(':', start), dirs.size());
        const std::string candidate = dirs.substr(start, end - start) + "/" + program;
        if (::access(candidate.c_str(), X_OK) == 0)
            return true;
        start = end + 1;
    }
    return false;
}

} // namespace

std::string EditorCommand()
{
    for (const char* name : {"VISUAL", "EDITOR"})
        if (const char* value = std::getenv(name); value && *value)
            return value;
    return OnPath("nano") ? "nano" : "vi";
}

int RunEditor(const std::string& File)
{
    // Through the shell, as every program that runs $EDITOR does: it may carry options.
    const std::string command = EditorCommand() + " \"$1\"";
    return RunAndWait({"/bin/sh", "-c", command, "sh", File});
}

std::string WritePrivateCopy(const std::string& Name, std::string_view Bytes)
{
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/kiosk-XXXXXX-" + Name;
    const int fd = ::mkstemps(pattern.data(), int(Name.size() + 1));
    if (fd < 0)
        throw EFCreateError("Cannot create file \"" + pattern + "\". " + std::strerror(errno));
    std::size_t done = 0;
    while (done < Bytes.size()) {
        const ssize_t n = ::write(fd, Bytes.data() + done, Bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            const int error = errno;
            ::close(fd);
            ::unlink(pattern.c_str());
            throw EFCreateError("Cannot create file \"" + pattern + "\". " + std::strerror(error));
        }
        done += std::size_t(n);
    }
    ::close(fd);
    return pattern;
}

bool AskYes(const std::string& Question)
{
    if (!::isatty(0))
        return false;
    std::cout << Question << " [Y/n] " << std::flush;
    std::string answer;
    if (!std::getline(std::cin, answer))
        return false;
    return answer.empty() || answer[0] == 'y' || answer[0] == 'Y';
}

void ReplaceKeepingOwner(const std::string& File, std::string_view Bytes)
{
    const std::string native = NativePath(File);
    struct stat before {};
    const bool existed = ::stat(native.c_str(), &before) == 0;
    WriteFileAtomic(File, Bytes);
    if (!existed)
        return;
    // The new file is this user's with the default mode; the kiosk must read it as before.
    if (::chown(native.c_str(), before.st_uid, before.st_gid) != 0 && ::geteuid() == 0)
        std::cerr << "kiosk: cannot give \"" << native << "\" back to its owner: " << std::strerror(errno) << '\n';
    ::chmod(native.c_str(), before.st_mode & 07777);
}

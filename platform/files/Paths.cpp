/*
 * Converts kiosk paths to native ones, finds the current and the executable's folder, and splits
 * paths as plain text at the last separator of either kind.
 */
#include "platform/files/Paths.h"

#include <climits>
#include <unistd.h>

std::string NativePath(std::string_view kioskPath)
{
    std::string out(kioskPath);
    for (char& c : out)
        if (c == '\\')
            c = '/';
    return out;
}

std::string GetCurrentDir()
{
    char buffer[PATH_MAX];
    if (!getcwd(buffer, sizeof buffer))
        return ".";
    return buffer;
}

bool SetCurrentDir(std::string_view path) { return ::chdir(NativePath(path).c_str()) == 0; }

std::string ExeFolder()
{
    char buffer[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0)
        return GetCurrentDir() + "/";
    // readlink writes no terminating zero, so the length must come from n.
    return ExtractFilePath(std::string_view(buffer, static_cast<std::size_t>(n)));
}

namespace {
// Without a separator this is 0: the whole path is the name and the folder part is empty.
std::size_t NameStart(std::string_view path)
{
    std::size_t p = path.find_last_of("\\/");
    return p == std::string_view::npos ? 0 : p + 1;
}
} // namespace

std::string ExtractFileName(std::string_view path) { return std::string(path.substr(NameStart(path))); }
std::string ExtractFilePath(std::string_view path) { return std::string(path.substr(0, NameStart(path))); }

std::string ExtractFileExt(std::string_view path)
{
    // Searching the name alone keeps a dot in a folder from counting: "d.1\file" has no extension,
    // "a.tar.gz" has ".gz".
    std::string_view name = path.substr(NameStart(path));
    std::size_t dot = name.rfind('.');
    return dot == std::string_view::npos ? std::string() : std::string(name.substr(dot));
}

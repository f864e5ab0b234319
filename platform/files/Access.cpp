#include "platform/files/Access.h"

#include "platform/files/Paths.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string Reason(int error) { return std::strerror(error); }

} // namespace

std::string FolderProblem(std::string_view folder)
{
    struct stat st {};
    const std::string path = NativePath(folder);
    if (::stat(path.c_str(), &st) != 0)
        return "the folder does not exist: " + Reason(errno);
    return S_ISDIR(st.st_mode) ? std::string() : "it is not a folder";
}

std::string FolderWriteProblem(std::string_view folder)
{
    if (std::string problem = FolderProblem(folder); !problem.empty())
        return problem;
    const std::string path = NativePath(folder);
    if (::access(path.c_str(), W_OK | X_OK) != 0)
        return "the folder is not writable by this user: " + Reason(errno);
    return {};
}

std::string ReadableFileProblem(std::string_view file)
{
    struct stat st {};
    const std::string path = NativePath(file);
    if (::stat(path.c_str(), &st) != 0)
        return "the file does not exist: " + Reason(errno);
    if (!S_ISREG(st.st_mode))
        return "it is not a file";
    if (::access(path.c_str(), R_OK) != 0)
        return "the file is not readable by this user: " + Reason(errno);
    return {};
}

std::string PrinterPortProblem(std::string_view port)
{
    // The same judgement as the copy itself makes (PrinterPort.cpp), asked without writing.
    const std::string path = NativePath(port);
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        if (errno != ENOENT)
            return "the port cannot be reached: " + Reason(errno);
        if (::lstat(path.c_str(), &st) == 0)
            return "the port is a link to nothing";
        // A port that does not exist yet is created in its folder.
        const std::string folder = ExtractFilePath(path);
        if (std::string problem = FolderWriteProblem(folder.empty() ? "." : folder); !problem.empty())
            return "the port does not exist and cannot be created: " + problem;
        return {};
    }
    if (S_ISREG(st.st_mode))
        return "the port is an existing file, which the kiosk leaves alone: no ticket would reach it";
    if (!S_ISCHR(st.st_mode) && !S_ISFIFO(st.st_mode) && !S_ISSOCK(st.st_mode))
        return "the port is neither a device, a pipe nor a socket";
    if (::access(path.c_str(), W_OK) != 0)
        return "the port is not writable by this user: " + Reason(errno);
    return {};
}

std::string MountPointProblem(std::string_view folder)
{
    std::string path = NativePath(folder);
    if (path.empty() || path.front() != '/')
        path = GetCurrentDir() + "/" + path;
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0)
        return "the folder does not exist: " + Reason(errno);
    if (S_ISLNK(st.st_mode))
        return "it is a link";
    if (!S_ISDIR(st.st_mode))
        return "it is not a folder";
    char real[PATH_MAX];
    if (::realpath(path.c_str(), real) == nullptr)
        return "its real path is unknown: " + Reason(errno);
    if (path != real)
        return "it is reached through a link: it is \"" + std::string(real) + "\"";
    if (st.st_uid != 0)
        return "it is not owned by root";
    if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        return "users other than root may write it";
    return {};
}

bool SystemUserExists(const std::string& name) { return ::getpwnam(name.c_str()) != nullptr; }

#pragma once
// File operations on kiosk paths (see Paths.h). Errors are raised as EFOpenError and
// EFCreateError naming the path as the kiosk wrote it; the plain predicates and actions
// report only true or false, as their callers expect.
//
// A file written whole goes first to a temporary name in its own folder: the target's name
// followed by "~", this host's name, "~", the writing process's id and ".tmp". Such a name
// is never taken for a photo or an order file, and tells which kiosk left it.
#include <string>
#include <string_view>
#include <vector>

bool FileExists(std::string_view path);      // a regular file (symbolic links not followed)
bool DirectoryExists(std::string_view path); // a directory
bool CreateDir(std::string_view path);       // one level
// One level; on failure Reason tells why, as the system does.
bool CreateDir(std::string_view path, std::string& Reason);
bool RenameFile(std::string_view from, std::string_view to);
bool DeleteFile(std::string_view path);
// Removes an empty folder.
bool RemoveDir(std::string_view path);

// The whole file's bytes; EFOpenError "Cannot open file "native path". reason" on failure.
std::string ReadFileBytes(std::string_view path);
// Replaces the file atomically: a temporary file in the same folder, flushed, renamed over it.
// On failure the old file stays and EFCreateError "Cannot create file "native path". reason" is raised.
void WriteFileAtomic(std::string_view path, std::string_view bytes);
// Gives the regular file from a second name, to, replacing whatever had that name, in one
// step: a hard link where the file system has them, a flushed copy elsewhere. False when
// from is no regular file; EFCreateError naming to when the second name cannot be made.
bool DuplicateFile(std::string_view from, std::string_view to);
// Removes the temporary files that kiosk processes of this host which are no longer running
// left in the folders one to Levels folders below Root; links are not followed and nothing
// else is touched, so a kiosk on another host sharing the folders keeps its files.
void SweepStaleTemporaries(std::string_view Root, int Levels);

// A text file in code page 1251 as UTF-8 lines (lines split as SplitLines does).
std::vector<std::string> LoadTextLines(std::string_view path);
// Writes UTF-8 lines as code page 1251, each ended by CR LF, atomically.
void SaveTextLines(std::string_view path, const std::vector<std::string>& lines);

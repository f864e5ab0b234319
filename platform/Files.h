#pragma once
// File operations on kiosk paths (see Paths.h). Errors are raised as EFOpenError and
// EFCreateError with the path in the message; the plain predicates and actions report
// only true or false, as their callers expect.
#include <string>
#include <string_view>
#include <vector>

bool FileExists(std::string_view path);      // a regular file (symbolic links not followed)
bool DirectoryExists(std::string_view path); // a directory
bool CreateDir(std::string_view path);       // one level
bool RenameFile(std::string_view from, std::string_view to);
bool DeleteFile(std::string_view path);

// The whole file's bytes; EFOpenError "Cannot open file "path". reason" on failure.
std::string ReadFileBytes(std::string_view path);
// Replaces the file atomically: a temporary file in the same folder, flushed, renamed over it.
// On failure the old file stays and EFCreateError "Cannot create file "path". reason" is raised.
void WriteFileAtomic(std::string_view path, std::string_view bytes);

// A text file in code page 1251 as UTF-8 lines (lines split as SplitLines does).
std::vector<std::string> LoadTextLines(std::string_view path);
// Writes UTF-8 lines as code page 1251, each ended by CR LF, atomically.
void SaveTextLines(std::string_view path, const std::vector<std::string>& lines);

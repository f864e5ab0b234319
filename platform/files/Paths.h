#pragma once
// Kiosk paths are built as the configuration writes them, with "\" between the parts.
// NativePath turns such a path into the form the file system takes.
#include <string>
#include <string_view>

// The path the OS understands: on POSIX every "\" becomes "/".
std::string NativePath(std::string_view kioskPath);
// The current directory, without a trailing separator except at the root.
std::string GetCurrentDir();
// Makes a folder (a kiosk path) the current directory; false when it cannot be entered.
bool SetCurrentDir(std::string_view path);
// The executable's folder, ending in a separator.
std::string ExeFolder();
// The part after the last "\" or "/".
std::string ExtractFileName(std::string_view path);
// The part up to and including the last "\" or "/".
std::string ExtractFilePath(std::string_view path);
// The extension from the last dot of the file name, dot included; "" when there is none.
std::string ExtractFileExt(std::string_view path);

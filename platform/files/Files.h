#pragma once
// File operations on kiosk paths (see Paths.h). Errors are raised as EFOpenError and
// EFCreateError naming the path as the kiosk wrote it; the plain predicates and actions
// report only true or false, as their callers expect.
//
// A file written whole goes first to a temporary name in its own folder: the target's name,
// "~", the writer's owner tag, "~", a number and ".tmp", created exclusively and never
// through a link. Such a name is never taken for a photo or an order file, and tells which
// kiosk process left it.
#include <functional>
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

// The owner tag of process Pid (0: this process) as temporary names carry it: the host's
// name, "~", then the process as "id.start.boot" (its id, its start time in clock ticks
// since boot, the boot's id), which no other process has, neither one that reuses the id
// nor one of another boot. "" when Pid does not run.
std::string OwnerTag(int Pid = 0);

// Records Names (paths relative to Base's folder) in a flushed file beside Base, named
// Base~owner~pendingN.tmp, before an operation that may leave those files named by no
// basket line if it is cut short. Returns the record's path.
std::string RecordPendingNames(std::string_view Base, const std::vector<std::string>& Names);
// Removes the record once the operation has left the names as it meant to.
void DropPendingNames(const std::string& Record);

// Settles the names a stopped process recorded in the folder Folder (a native path); true
// when they are settled and the record may go.
using TSettlePending = std::function<bool(const std::string& Folder, const std::vector<std::string>& Names)>;
// Settles what kiosk processes of this host which are no longer running left half-done in
// the folders one to Levels folders below Root: their temporaries go, a replacement cut
// short is put back or finished, and then their records of pending names are handed to
// Settle. Links are not followed and nothing else is touched, so a kiosk process still
// running, or one on another host sharing the folders, keeps its files.
void SweepStaleTemporaries(std::string_view Root, int Levels, const TSettlePending& Settle = {});

// A text file in code page 1251 as UTF-8 lines (lines split as SplitLines does).
std::vector<std::string> LoadTextLines(std::string_view path);
// Writes UTF-8 lines as code page 1251, each ended by CR LF, atomically.
void SaveTextLines(std::string_view path, const std::vector<std::string>& lines);

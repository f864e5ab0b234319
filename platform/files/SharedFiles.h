#pragma once
// Replacing and removing files the same way on a local disk and on a file server's share.
// What a share does differently, as found on a real one: a file that another client holds
// open (the staff's order station reading Order.txt) can be neither renamed over (EEXIST)
// nor deleted (EBUSY) for that while, so a replacement waits a moment and then moves the
// old file aside before renaming, with a moment in between where neither is there; a server
// that ignores case takes two names that differ only in case for one file, and a client may
// give each name an inode number of its own. These functions take native paths and return 0
// or an errno, as the system calls they stand for, unless said otherwise.
#include <functional>
#include <string>
#include <string_view>

// The names a replacement passes through, each a temporary name the printing workflow
// ignores: the target's name, "~", the writer's owner tag (its host and process, see
// Files.h), "~" and "ready.tmp" for the complete new file waiting to take the target's
// place, "old.tmp" for the old file moved aside while it does.
std::string ReadyName(const std::string& Target, const std::string& Owner);
std::string OldName(const std::string& Target, const std::string& Owner);

// Puts the complete, flushed file Temp in Target's place through the names Ready and Old.
// On success Target holds the new file; on failure it holds the old one again, or is gone
// with the old one waiting under Old (where RecoverReplaced puts it back): a failure never
// leaves the new file where a later look could take it up.
int ReplaceFile(const std::string& Temp, const std::string& Ready, const std::string& Old, const std::string& Target);

// When Target is missing and the old file waits under Old (a replacement that failed while
// the old file was aside), puts it back. True when it did; errno tells what went wrong otherwise.
bool RecoverReplaced(const std::string& Old, const std::string& Target);

// At start-up, for a replacement a stopped process left in the folder open as Folder under
// the names Ready and Old (either may be missing): when Target is there, both go; otherwise
// the old file is put back, or the new one put in place when there is no old one.
void SettleReplacement(int Folder, const std::string& Ready, const std::string& Old, const std::string& Target);

// rename(2), unlink(2) and link(2) that wait a moment for another client to close the file.
int RenameShared(const std::string& From, const std::string& To);
int UnlinkShared(const std::string& Path);
int LinkShared(const std::string& From, const std::string& To);

// True when the two kiosk paths, both there, are one name to the file system (names that
// differ only in case on a server that ignores case): deleting either deletes the other.
// Two names of one file (hard links) are two names. Bounded on the order root.
bool NameOneFile(std::string_view A, std::string_view B);

// Tests only: Fault is asked before every rename, delete and link made through the calls
// above, with the call's name ("rename", "unlink", "link") and the native path it acts on;
// an answer other than 0 makes that call fail with that errno, doing nothing. An empty
// Fault removes it.
using TFileFault = std::function<int(std::string_view Call, const std::string& Path)>;
void InjectFileFaults(TFileFault Fault);

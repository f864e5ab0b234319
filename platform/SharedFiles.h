#pragma once
// Replacing and removing files the same way on a local disk and on a file server's share.
// What a share does differently, as found on a real one: a file that another client holds
// open (the staff's order station reading Order.txt) can be neither renamed over (EEXIST)
// nor deleted (EBUSY) for that while, so a replacement waits a moment and then deletes the
// old file before renaming, with a moment in between where neither is there; a server that
// ignores case takes two names that differ only in case for one file, and a client may give
// each name an inode number of its own. These functions take native paths and return 0 or
// an errno, as the system calls they stand for, unless said otherwise.
#include <string>
#include <string_view>

// The name a complete replacement has while it waits to take the target's place: the
// target's name, "~", the writing host's name and "~ready.tmp" (a temporary name the
// printing workflow ignores, and that tells which host's start-up settles it).
std::string ReadyName(const std::string& Target, const std::string& Host);

// Puts the complete, flushed file Temp in Target's place through the name Ready, so that a
// replacement cut short after the old file went leaves a whole file behind that
// RecoverReplaced puts back. On failure Target holds the old file, or is gone with the new
// one waiting under Ready.
int ReplaceFile(const std::string& Temp, const std::string& Ready, const std::string& Target);

// When Target is missing and its replacement waits under Ready, renames it into place.
// True when it did; errno tells what went wrong otherwise.
bool RecoverReplaced(const std::string& Ready, const std::string& Target);

// At start-up, for a replacement a stopped process left under the name Ready in the folder
// open as Folder: put in place when the target named Target is missing, removed otherwise
// (its save was reported failed and the old file stands).
void SettleReplacement(int Folder, const std::string& Ready, const std::string& Target);

// rename(2) and unlink(2) that wait a moment for another client to close the file.
int RenameShared(const std::string& From, const std::string& To);
int UnlinkShared(const std::string& Path);

// True when the two kiosk paths, both there, are one name to the file system (names that
// differ only in case on a server that ignores case): deleting either deletes the other.
// Two names of one file (hard links) are two names. Bounded on the order root.
bool NameOneFile(std::string_view A, std::string_view B);

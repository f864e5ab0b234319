#pragma once
// Files of the phone upload: the folders the kiosk and the upload service share, a photo
// written as it arrives, and the wipe after a visit. Paths are native.
#include <cstdint>
#include <string>
#include <string_view>

// A file being received: created exclusively beside its final name, never through a link.
class TUploadFile {
public:
    TUploadFile() = default;
    ~TUploadFile(); // an unfinished file is removed
    TUploadFile(const TUploadFile&) = delete;
    TUploadFile& operator=(const TUploadFile&) = delete;

    // Creates Path (O_EXCL, no link followed, readable by the folder's group); false on failure.
    bool Create(const std::string& Path);
    // Appends the bytes; false when the disk refuses them.
    bool Write(const char* Data, std::size_t Size);
    // Closes the file and gives it its final name in the same folder; false on failure.
    bool Commit(const std::string& FinalPath);
    // Closes and removes the file.
    void Discard();
    bool IsOpen() const { return Fd >= 0; }

private:
    int Fd = -1;
    std::string Path;
};

// Makes the folder (one level) shared with the folder's group: read, write, and new entries
// inherit the group. True when it exists as a folder afterwards.
bool MakeSharedFolder(const std::string& Path);
// Bytes free for an unprivileged writer on the file system holding Path; -1 when unknown.
std::int64_t FreeDiskBytes(const std::string& Path);
// Removes Path and everything below it, following no link; true when nothing is left.
bool RemoveTree(const std::string& Path);
// Renames a folder; false when To exists or the rename fails.
bool RenameFolder(const std::string& From, const std::string& To);
// Removes every entry of Folder (the folder stays).
void EmptyFolder(const std::string& Folder);

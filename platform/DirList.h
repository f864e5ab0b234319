#pragma once
// Lists one folder of a medium through its file descriptor, in the order the file system
// gives, never following a symbolic link. Sub-folders are opened relative to their parent,
// so a walk that starts in a folder cannot leave it, whatever names the medium holds.
#include <climits>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

// The longest path the file system opens; a longer one names nothing the kiosk can read.
inline constexpr std::size_t MaxPathLength = PATH_MAX - 1;

enum class TEntryKind { Folder, File, Other };

struct TDirEntry {
    std::string_view Name;                // NUL-terminated; valid until the next Next()
    TEntryKind Kind = TEntryKind::Other;  // File is a regular file; links, devices, pipes are Other
    std::int64_t Size = -1;               // already known when the type had to be looked up
};

class TDirList {
public:
    TDirList();
    ~TDirList();
    TDirList(TDirList&& other) noexcept;
    TDirList& operator=(TDirList&& other) noexcept;
    TDirList(const TDirList&) = delete;
    TDirList& operator=(const TDirList&) = delete;

    // Opens a folder by native path; the path itself is trusted (configured), links in it count.
    bool OpenPath(const std::string& nativePath);
    // Opens the sub-folder name of parent, refusing a symbolic link; errno tells why not.
    bool OpenChild(const TDirList& parent, const char* name);
    // True while the folder's descriptor is held.
    bool IsOpen() const { return Fd >= 0; }
    // Gives the descriptor back; position and identity stay for a later reopen.
    void Close();
    // The next entry other than "." and ".."; false at the end or when the folder fails.
    bool Next(TDirEntry& entry);
    // The size of the regular file name in this folder, -1 for anything else or none.
    std::int64_t FileSize(const char* name) const;
    // True when name in this folder is a regular file (a link to one is not).
    bool HasFile(const char* name) const;
    // Where the listing goes on; Seek continues there on a reopened folder.
    std::int64_t Position() const { return Pos; }
    // Continues the listing at a position taken from Position().
    bool Seek(std::int64_t position);
    // True when both name the same folder of the same file system.
    bool SameFolder(const TDirList& other) const { return Dev == other.Dev && Ino == other.Ino; }
    // True when both lie on the same file system.
    bool SameDevice(const TDirList& other) const { return Dev == other.Dev; }
    // True when the folder's device differs from its parent's: another file system starts here.
    bool IsMountPoint() const;

private:
    bool Adopt(int fd);
    bool Fill();
    void Classify(TDirEntry& entry, unsigned char type) const;

    int Fd = -1;
    std::unique_ptr<char[]> Buffer;
    std::size_t Used = 0;
    std::size_t Offset = 0;
    std::int64_t Pos = 0;
    std::uint64_t Dev = 0;
    std::uint64_t Ino = 0;
};

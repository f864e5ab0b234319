#pragma once
// Lists one folder of a medium through its file descriptor, in the order the file system
// gives, never following a symbolic link. Sub-folders are opened relative to their parent
// (or beneath the start of the walk, with no link on the way), so a walk that starts in a
// folder cannot leave it, whatever names the medium holds.
#include <climits>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// The longest path the file system opens; a longer one names nothing the kiosk can read.
inline constexpr std::size_t MaxPathLength = PATH_MAX - 1;

enum class TEntryKind { Folder, File, Other };

struct TDirEntry {
    std::string_view Name;                // NUL-terminated; valid until the next Next() or ReadAhead()
    TEntryKind Kind = TEntryKind::Other;  // File is a regular file; links, devices, pipes are Other
    std::int64_t Size = -1;               // already known when the type had to be looked up or it was wanted
};

// Which regular files get their size looked up while the listing is read ahead.
using TSizeWanted = std::function<bool(std::string_view name)>;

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
    // Opens the folder at relativePath (native) beneath start, refusing any symbolic link on
    // the way and any way out of start; errno tells why not.
    bool OpenBeneath(const TDirList& start, const std::string& relativePath);
    // Holds the same folder as other through a descriptor of its own (another thread's).
    bool Share(const TDirList& other);
    // True while the folder's descriptor is held.
    bool IsOpen() const { return Fd >= 0; }
    // Gives the descriptor back; position and identity stay for a later reopen.
    void Close();
    // Reads up to maxEntries further entries ahead (after those not yet handed out), with
    // their kind and, for the files wanted, their size. The number read; 0 at the end.
    std::size_t ReadAhead(std::size_t maxEntries, const TSizeWanted& wanted);
    // Entries read ahead and not yet handed out by Next().
    std::size_t Ahead() const { return Read.size() - Handed; }
    // The entry i places after the next one Next() hands out (i < Ahead()).
    TDirEntry AheadAt(std::size_t i) const;
    // The next entry other than "." and ".."; false at the end or when the folder fails.
    // Reads ahead by itself, sizes unwanted, when nothing is read ahead.
    bool Next(TDirEntry& entry);
    // The size of the regular file name in this folder, -1 for anything else or none.
    std::int64_t FileSize(const char* name) const;
    // True when name in this folder is a regular file (a link to one is not).
    bool HasFile(const char* name) const;
    // True when name in parent is this very folder (not a link, not another folder now).
    bool IsEntryOf(const TDirList& parent, const char* name) const;
    // Where the listing goes on; Seek continues there on a reopened folder.
    std::int64_t Position() const { return Pos; }
    // Continues the listing at a position taken from Position().
    bool Seek(std::int64_t position);
    // True when both name the same folder of the same file system.
    bool SameFolder(const TDirList& other) const { return Dev == other.Dev && Ino == other.Ino; }
    // True when both lie on the same file system.
    bool SameDevice(const TDirList& other) const { return Dev == other.Dev; }
    // The file system the folder lies on.
    std::uint64_t Device() const { return Dev; }
    // True when the folder's device differs from its parent's: another file system starts here.
    bool IsMountPoint() const;

private:
    struct TRead {
        std::size_t NameAt = 0; // in Names
        TEntryKind Kind = TEntryKind::Other;
        std::int64_t Size = -1;
        std::int64_t After = 0; // the listing's position after this entry
    };

    bool Adopt(int fd);
    bool Fill();
    void Forget();
    void Classify(TRead& entry, unsigned char type, const TSizeWanted& wanted) const;
    TDirEntry EntryOf(const TRead& read) const;

    int Fd = -1;
    std::unique_ptr<char[]> Buffer; // the last batch of raw entries from the file system
    std::size_t Used = 0;
    std::size_t Offset = 0;
    std::vector<TRead> Read;        // read ahead; Read[Handed] is the next to hand out
    std::string Names;              // their names, each ending in NUL
    std::size_t Handed = 0;
    std::int64_t Pos = 0;
    // The file system said the listing ends here: asking again is a round trip to a card's
    // daemon for nothing. Seek and a reopen ask again.
    bool AtEnd = false;
    std::uint64_t Dev = 0;
    std::uint64_t Ino = 0;
};

#pragma once
// A depth-first walk of a medium in the order its file system lists each folder. A
// sub-folder is walked at the point where its entry is listed, then the listing of its
// parent goes on. The medium is a stranger's: links are never followed, a name holding
// "\" is skipped (mapped, it would name another folder), another file system mounted inside
// the medium is not entered, a folder whose path would be too long to open is not entered
// (which also bounds the depth), and a folder that vanishes or fails mid-walk just ends.
// The walk keeps its own stack, so depth costs neither call stack nor one descriptor per
// level: only the deepest Window folders hold a descriptor, shallower ones are reopened
// by name, one level at a time, when the walk climbs back to them.
// The medium is the start folder's file system, or, when the start is no mount point (a
// folder in which an automounter makes one folder per medium), each file system mounted
// directly below it as well.
// Folders the walk is about to enter are read ahead on a few helper threads (see
// TFolderPrefetch); what the walk reports is the same as without them.
#include "media/FolderPrefetch.h"
#include "platform/files/DirList.h"

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// What a walk reports to its owner.
class TWalkVisitor {
public:
    virtual ~TWalkVisitor() = default;
    // A folder is visited; folder is not open when it could not be opened.
    virtual void FolderEntered(const TDirList& folder) = 0;
    // A regular file of folder, whose kiosk path (ending in "\") is folderPath.
    virtual void FileFound(const std::string& folderPath, const TDirEntry& entry, const TDirList& folder) = 0;
    // The walk of a folder has ended, however it ended.
    virtual void FolderLeft() = 0;
    // Asked after each entry handled; true ends the walk of every folder.
    virtual bool WalkFull() const = 0;
    // True when FileFound will need the size of the regular file name: it is then looked up
    // with the folder's other entries, ahead. Asked on the helper threads too, so it may
    // only read what does not change during the walk.
    virtual bool WantsSize(std::string_view) const { return false; }
};

class TFolderWalk {
public:
    static constexpr std::size_t DefaultWindow = 64;
    // Entries read ahead at a time in one folder.
    static constexpr std::size_t Chunk = 1024;
    // Helper threads reading folders ahead. They mostly wait for the card's daemon, which
    // answers lookups in different folders side by side, so their number does not follow the
    // cores; beyond about six the daemon gives no more.
    static constexpr std::size_t DefaultHelpers = 6;

    // window: how many of the deepest folders keep their descriptor (at least 2);
    // helpers: threads reading folders ahead (none: the walk reads every folder itself).
    explicit TFolderWalk(TWalkVisitor& visitor, std::size_t window = DefaultWindow,
                         std::size_t helpers = DefaultHelpers);
    // Walks the folder at the kiosk path folder (ending in "\").
    void Run(const std::string& folder);

    // True when the walk passes over an entry of this name, file or folder: a "\" in it
    // would, mapped, name another folder.
    static bool SkipsName(std::string_view name);
    // True when the walk enters entry, listed in a folder whose kiosk path (ending in "\")
    // is folderPathLength long: a folder whose name is not skipped and whose own path is
    // not too long to open. The walk and its helpers reading ahead both go by this.
    static bool MayEnter(std::size_t folderPathLength, const TDirEntry& entry);

private:
    struct TFrame {
        TDirList Dir;
        std::string Name;            // the folder's name in its parent
        std::size_t ParentPathLength = 0;
        bool Failed = false;
        TFolderPrefetch::TKey Key;   // its place in the walk, for folders read ahead
        std::uint32_t Handed = 0;    // entries of its listing handed out so far
    };

    void Step();
    bool NextEntry(TDirEntry& entry);
    void AskAhead(const TFrame& frame);
    bool TakeAhead(TFrame& child, std::size_t parentIndex);
    void Enter(const TDirEntry& entry);
    void Leave();
    bool OnMedium(const TDirList& child, std::size_t parentIndex) const;
    bool OpenBelow(TDirList& child, const TDirList& parent, std::size_t parentIndex, const std::string& name);
    bool CloseShallowest(std::size_t below);
    bool Resume();
    void FailFrom(std::size_t index);

    TWalkVisitor& Visitor;
    std::size_t Window;
    std::size_t HelperCount;
    TSizeWanted Wanted;
    std::vector<TFrame> Frames;
    std::string Path;              // kiosk path of the folder being listed
    std::size_t OpenCount = 0;     // frames holding a descriptor
    std::size_t LowOpen = 1;       // frames 1 .. LowOpen-1 hold none
    std::size_t StartPathLength = 0;
    bool StartIsMount = false;
    bool Stopped = false;
    std::unique_ptr<TFolderPrefetch> Prefetch; // during Run only
};

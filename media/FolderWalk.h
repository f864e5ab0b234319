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
#include "platform/DirList.h"

#include <cstddef>
#include <string>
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
};

class TFolderWalk {
public:
    static constexpr std::size_t DefaultWindow = 64;

    // window: how many of the deepest folders keep their descriptor (at least 2).
    explicit TFolderWalk(TWalkVisitor& visitor, std::size_t window = DefaultWindow);
    // Walks the folder at the kiosk path folder (ending in "\").
    void Run(const std::string& folder);

private:
    struct TFrame {
        TDirList Dir;
        std::string Name;            // the folder's name in its parent
        std::size_t ParentPathLength = 0;
        bool Failed = false;
    };

    void Step();
    void Enter(const TDirEntry& entry);
    void Leave();
    bool OnMedium(const TDirList& child, std::size_t parentIndex) const;
    bool OpenBelow(TDirList& child, const TDirList& parent, std::size_t parentIndex, const std::string& name);
    bool CloseShallowest(std::size_t below);
    bool Resume();
    void FailFrom(std::size_t index);

    TWalkVisitor& Visitor;
    std::size_t Window;
    std::vector<TFrame> Frames;
    std::string Path;              // kiosk path of the folder being listed
    std::size_t OpenCount = 0;     // frames holding a descriptor
    std::size_t LowOpen = 1;       // frames 1 .. LowOpen-1 hold none
    bool StartIsMount = false;
    bool Stopped = false;
};

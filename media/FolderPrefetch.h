#pragma once
// Reads ahead, on a few helper threads, the folders a walk is about to enter, those it
// enters soonest first. On a FUSE card every lookup is a round trip to one daemon, and
// lookups in one folder wait for each other; folders listed side by side keep the daemon
// busy. The walk takes each folder in its own order, checks that its parent still names
// it, and lists on from there, so the catalogue is the one a walk on its own makes.
#include "platform/files/DirList.h"

#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

class TFolderPrefetch {
public:
    // A folder's place in the walk: the listing index of each folder on the way to it from
    // the start, the folder's own last. Keys compare in walk order.
    using TKey = std::vector<std::uint32_t>;
    // Keys longer than this are not read ahead: real media are shallow, and each open
    // resolves the whole path beneath the start.
    static constexpr std::size_t MaxDepth = 32;
    // Folders read ahead hold a descriptor each; at most this many at once.
    static constexpr std::size_t MaxHeld = 16;

    // start: the walk's start folder (its kiosk path is startPathLength long); each folder
    // read ahead reads up to chunk entries, with sizes as wanted says.
    TFolderPrefetch(const TDirList& start, std::size_t startPathLength, TSizeWanted wanted,
                    std::size_t helpers, std::size_t chunk);
    ~TFolderPrefetch();
    TFolderPrefetch(const TFolderPrefetch&) = delete;
    TFolderPrefetch& operator=(const TFolderPrefetch&) = delete;

    // Asks for the folder at relativePath (native, beneath the start) to be read ahead. It
    // must lie on device, unless anyDevice (a mount directly below a plain start).
    void Ask(const TKey& key, const std::string& relativePath, std::uint64_t device, bool anyDevice);
    // Hands over the folder read ahead for key, waiting while a helper is on it; false when
    // none was. Folders before key are forgotten: the walk has passed them.
    bool Take(const TKey& key, TDirList& folder);
    // Ends the helpers' work and gives back every descriptor held. True when it was running.
    bool Stop();

private:
    enum class TState { Asked, Busy, Done };
    struct TTask {
        TState State = TState::Asked;
        std::string Path;
        std::uint64_t Device = 0;
        bool AnyDevice = false;
        bool Dropped = false; // passed by the walk while a helper was on it
        TDirList Folder;      // open when read ahead
    };

    void Work();
    void Enqueue(const TKey& key, const std::string& relativePath, std::uint64_t device, bool anyDevice);
    void ReadFolder(const TKey& key, const std::string& path, std::uint64_t device, bool anyDevice, TDirList& folder,
                    std::vector<std::pair<TKey, std::string>>& children) const;
    void Forget(std::map<TKey, TTask>::iterator task, std::vector<TDirList>& closing);

    TDirList Start;
    const std::size_t StartPathLength;
    const TSizeWanted Wanted;
    const std::size_t Chunk;

    std::mutex Mutex;
    std::condition_variable WorkAsked;  // helpers wait for a task or a free descriptor
    std::condition_variable FolderDone; // the walk waits for a helper's folder
    std::map<TKey, TTask> Tasks;
    std::set<TKey> Queue;               // the asked tasks, soonest first
    std::size_t Held = 0;               // tasks busy or holding a descriptor
    TKey Passed;                        // the last key taken; nothing at or before it is asked
    bool Stopping = false;
    // Joined by Stop(), which the destructor calls before any member goes.
    std::vector<std::thread> Helpers;
};

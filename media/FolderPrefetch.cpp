#include "media/FolderPrefetch.h"

#include "media/FolderWalk.h"
#include "platform/files/BoundedFiles.h"

#include <utility>

TFolderPrefetch::TFolderPrefetch(const TDirList& start, std::size_t startPathLength, TSizeWanted wanted,
                                 std::size_t helpers, std::size_t chunk)
    : StartPathLength(startPathLength), Wanted(std::move(wanted)), Chunk(chunk)
{
    if (!Start.Share(start))
        return;
    // The helpers' answers from the medium are the walk's progress, on a bounded root too.
    TFileWork* const walk = CurrentFileWork();
    for (std::size_t i = 0; i < helpers; ++i)
        Helpers.emplace_back([this, walk] {
            WorkFor(walk);
            Work();
        });
}

TFolderPrefetch::~TFolderPrefetch() { Stop(); }

bool TFolderPrefetch::Stop()
{
    std::vector<TDirList> closing;
    {
        std::lock_guard lock(Mutex);
        if (Stopping)
            return false;
        Stopping = true;
    }
    WorkAsked.notify_all();
    for (std::thread& helper : Helpers)
        helper.join();
    std::lock_guard lock(Mutex);
    for (auto& [key, task] : Tasks)
        closing.push_back(std::move(task.Folder));
    Tasks.clear();
    Queue.clear();
    Held = 0;
    Start.Close();
    return true;
}

void TFolderPrefetch::Ask(const TKey& key, const std::string& relativePath, std::uint64_t device, bool anyDevice)
{
    {
        std::lock_guard lock(Mutex);
        Enqueue(key, relativePath, device, anyDevice);
    }
    WorkAsked.notify_one();
}

// Under the lock.
void TFolderPrefetch::Enqueue(const TKey& key, const std::string& relativePath, std::uint64_t device, bool anyDevice)
{
    if (Stopping || key.size() > MaxDepth || key <= Passed || Tasks.count(key) != 0)
        return;
    TTask& task = Tasks[key];
    task.Path = relativePath;
    task.Device = device;
    task.AnyDevice = anyDevice;
    Queue.insert(key);
}

// Under the lock. A busy task is left to its helper, which drops it when done.
void TFolderPrefetch::Forget(std::map<TKey, TTask>::iterator task, std::vector<TDirList>& closing)
{
    if (task->second.State == TState::Busy) {
        task->second.Dropped = true;
        return;
    }
    if (task->second.State == TState::Asked)
        Queue.erase(task->first);
    else if (task->second.Folder.IsOpen())
        --Held;
    closing.push_back(std::move(task->second.Folder));
    Tasks.erase(task);
}

bool TFolderPrefetch::Take(const TKey& key, TDirList& folder)
{
    std::vector<TDirList> closing; // closed after the lock is given back
    std::unique_lock lock(Mutex);
    Passed = key;
    for (auto it = Tasks.begin(); it != Tasks.end() && it->first < key;)
        Forget(it++, closing);
    auto it = Tasks.find(key);
    if (it == Tasks.end())
        return false;
    FolderDone.wait(lock, [&] { return it->second.State != TState::Busy || Stopping; });
    if (Stopping)
        return false;
    const bool taken = it->second.State == TState::Done && it->second.Folder.IsOpen();
    if (taken) {
        folder = std::move(it->second.Folder);
        --Held;
    }
    Forget(it, closing);
    lock.unlock();
    WorkAsked.notify_one();
    return taken;
}

void TFolderPrefetch::Work()
{
    std::unique_lock lock(Mutex);
    while (true) {
        WorkAsked.wait(lock, [&] { return Stopping || (!Queue.empty() && Held < MaxHeld); });
        if (Stopping)
            return;
        const TKey key = *Queue.begin();
        Queue.erase(Queue.begin());
        TTask& asked = Tasks[key];
        asked.State = TState::Busy;
        ++Held;
        const std::string path = asked.Path;
        const std::uint64_t device = asked.AnyDevice ? 0 : asked.Device;
        const bool anyDevice = asked.AnyDevice;
        lock.unlock();

        TDirList folder;
        std::vector<std::pair<TKey, std::string>> children;
        ReadFolder(key, path, device, anyDevice, folder, children);

        lock.lock();
        auto task = Tasks.find(key);
        if (!folder.IsOpen() || task->second.Dropped)
            --Held;
        if (task->second.Dropped) {
            Tasks.erase(task);
        } else {
            task->second.Folder = std::move(folder);
            task->second.State = TState::Done;
            for (const auto& [childKey, childPath] : children)
                Enqueue(childKey, childPath, task->second.Folder.Device(), false);
        }
        FolderDone.notify_all();
        if (!children.empty())
            WorkAsked.notify_all();
    }
}

// Without the lock: opens the folder beneath the start and reads its first chunk ahead.
void TFolderPrefetch::ReadFolder(const TKey& key, const std::string& path, std::uint64_t device, bool anyDevice,
                                 TDirList& folder, std::vector<std::pair<TKey, std::string>>& children) const
{
    if (!folder.OpenBeneath(Start, path))
        return;
    if (!anyDevice && folder.Device() != device) {
        folder.Close();
        return;
    }
    folder.ReadAhead(Chunk, Wanted);
    for (std::size_t i = 0; i < folder.Ahead(); ++i) {
        const TDirEntry entry = folder.AheadAt(i);
        // The folder's kiosk path is the start's, path, and a "\".
        if (!TFolderWalk::MayEnter(StartPathLength + path.size() + 1, entry))
            continue;
        TKey childKey = key;
        childKey.push_back(static_cast<std::uint32_t>(i));
        children.emplace_back(std::move(childKey), path + "/" + std::string(entry.Name));
    }
}

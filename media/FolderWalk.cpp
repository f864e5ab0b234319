#include "media/FolderWalk.h"

#include "platform/files/Paths.h"

#include <algorithm>
#include <cerrno>
#include <utility>

TFolderWalk::TFolderWalk(TWalkVisitor& visitor, std::size_t window, std::size_t helpers)
    : Visitor(visitor), Window(std::max<std::size_t>(window, 2)), HelperCount(helpers),
      Wanted([&visitor](std::string_view name) { return visitor.WantsSize(name); })
{
}

void TFolderWalk::Run(const std::string& folder)
{
    Frames.clear();
    Frames.emplace_back();
    Path = folder;
    OpenCount = 0;
    LowOpen = 1;
    Stopped = false;
    TFrame& root = Frames.back();
    root.Failed = !root.Dir.OpenPath(NativePath(folder));
    OpenCount += root.Dir.IsOpen();
    StartIsMount = root.Dir.IsMountPoint();
    StartPathLength = folder.size();
    if (HelperCount > 0 && root.Dir.IsOpen())
        Prefetch = std::make_unique<TFolderPrefetch>(root.Dir, StartPathLength, Wanted, HelperCount, Chunk);
    Visitor.FolderEntered(root.Dir);
    while (!Frames.empty())
        Step();
    Prefetch.reset();
}

void TFolderWalk::Step()
{
    TDirEntry entry;
    if (Stopped || !Resume() || !NextEntry(entry)) {
        Leave();
        return;
    }
    if (MayEnter(Path.size(), entry)) {
        Enter(entry);
    } else if (entry.Kind == TEntryKind::File && !SkipsName(entry.Name)) {
        Visitor.FileFound(Path, entry, Frames.back().Dir);
        Stopped = Visitor.WalkFull();
    }
}

bool TFolderWalk::SkipsName(std::string_view name) { return name.find('\\') != std::string_view::npos; }

bool TFolderWalk::MayEnter(std::size_t folderPathLength, const TDirEntry& entry)
{
    return entry.Kind == TEntryKind::Folder && !SkipsName(entry.Name) &&
           folderPathLength + entry.Name.size() + 1 <= MaxPathLength;
}

// The next entry of the folder being listed, reading the folder's listing ahead a chunk at a
// time (with the sizes the visitor wants) and asking for the sub-folders in it.
bool TFolderWalk::NextEntry(TDirEntry& entry)
{
    TFrame& frame = Frames.back();
    if (frame.Dir.Ahead() == 0 && frame.Dir.ReadAhead(Chunk, Wanted) > 0)
        AskAhead(frame);
    if (!frame.Dir.Next(entry))
        return false;
    ++frame.Handed;
    return true;
}

void TFolderWalk::AskAhead(const TFrame& frame)
{
    if (!Prefetch || Frames.size() > TFolderPrefetch::MaxDepth)
        return;
    const std::string parent = NativePath(std::string_view(Path).substr(StartPathLength));
    const bool anyDevice = Frames.size() == 1 && !StartIsMount;
    for (std::size_t i = 0; i < frame.Dir.Ahead(); ++i) {
        const TDirEntry entry = frame.Dir.AheadAt(i);
        if (!MayEnter(Path.size(), entry))
            continue;
        TFolderPrefetch::TKey key = frame.Key;
        key.push_back(static_cast<std::uint32_t>(frame.Handed + i));
        Prefetch->Ask(key, parent + std::string(entry.Name), frame.Dir.Device(), anyDevice);
    }
}

// The child read ahead, when it is still the folder its parent names.
bool TFolderWalk::TakeAhead(TFrame& child, std::size_t parentIndex)
{
    TDirList ahead;
    if (!Prefetch || child.Key.empty() || !Prefetch->Take(child.Key, ahead) ||
        !ahead.IsEntryOf(Frames[parentIndex].Dir, child.Name.c_str()))
        return false;
    if (OpenCount >= Window)
        CloseShallowest(parentIndex);
    child.Dir = std::move(ahead);
    ++OpenCount;
    return true;
}

void TFolderWalk::Enter(const TDirEntry& entry)
{
    TFrame child;
    child.Name = entry.Name;
    child.ParentPathLength = Path.size();
    Path.append(entry.Name).push_back('\\');
    const std::size_t parentIndex = Frames.size() - 1;
    if (Frames.size() <= TFolderPrefetch::MaxDepth) {
        child.Key = Frames[parentIndex].Key;
        child.Key.push_back(Frames[parentIndex].Handed - 1);
    }
    child.Failed = !(TakeAhead(child, parentIndex) ||
                     OpenBelow(child.Dir, Frames[parentIndex].Dir, parentIndex, child.Name)) ||
                   !OnMedium(child.Dir, parentIndex);
    if (child.Failed && child.Dir.IsOpen()) {
        child.Dir.Close();
        --OpenCount;
    }
    Frames.push_back(std::move(child));
    Visitor.FolderEntered(Frames.back().Dir);
}

bool TFolderWalk::OnMedium(const TDirList& child, std::size_t parentIndex) const
{
    return child.SameDevice(Frames[parentIndex].Dir) || (parentIndex == 0 && !StartIsMount);
}

void TFolderWalk::Leave()
{
    TFrame& frame = Frames.back();
    OpenCount -= frame.Dir.IsOpen();
    Path.resize(Frames.size() > 1 ? frame.ParentPathLength : 0);
    Frames.pop_back();
    LowOpen = std::min(LowOpen, Frames.size());
    Visitor.FolderLeft();
    // Climbing back out of a sub-folder completes an entry of its parent.
    if (!Frames.empty() && !Stopped)
        Stopped = Visitor.WalkFull();
}

bool TFolderWalk::OpenBelow(TDirList& child, const TDirList& parent, std::size_t parentIndex,
                            const std::string& name)
{
    if (OpenCount >= Window)
        CloseShallowest(parentIndex);
    for (;;) {
        if (child.OpenChild(parent, name.c_str())) {
            ++OpenCount;
            return true;
        }
        // Out of descriptors: hand back a shallow folder's, or those read ahead, and try again.
        if ((errno != EMFILE && errno != ENFILE) ||
            !(CloseShallowest(parentIndex) || (Prefetch && Prefetch->Stop())))
            return false;
    }
}

bool TFolderWalk::CloseShallowest(std::size_t below)
{
    for (std::size_t i = std::max<std::size_t>(LowOpen, 1); i < below; ++i) {
        if (Frames[i].Dir.IsOpen()) {
            Frames[i].Dir.Close();
            --OpenCount;
            LowOpen = i + 1;
            return true;
        }
    }
    return false;
}

void TFolderWalk::FailFrom(std::size_t index)
{
    for (std::size_t i = index; i < Frames.size(); ++i)
        Frames[i].Failed = true;
}

// Gets the folder being listed its descriptor back, reopening it by name from the nearest
// ancestor that holds one. Each level is checked to be the folder it was, or the walk of
// it ends as if it had vanished.
bool TFolderWalk::Resume()
{
    const std::size_t top = Frames.size() - 1;
    if (Frames[top].Failed)
        return false;
    if (Frames[top].Dir.IsOpen())
        return true;
    std::size_t from = top;
    while (from > 1 && !Frames[from - 1].Dir.IsOpen())
        --from;
    TDirList passing;
    const TDirList* parent = &Frames[from - 1].Dir;
    std::size_t parentIndex = from - 1;
    for (std::size_t i = from; i <= top; ++i) {
        TDirList next;
        if (!OpenBelow(next, *parent, parentIndex, Frames[i].Name) || !next.SameFolder(Frames[i].Dir)) {
            OpenCount -= next.IsOpen();
            FailFrom(i);
            break;
        }
        if (i + Window <= top + 1) {
            // Too shallow to keep: only a step on the way down.
            OpenCount -= passing.IsOpen();
            passing = std::move(next);
            parent = &passing;
            parentIndex = i + 1;
            continue;
        }
        const std::int64_t position = Frames[i].Dir.Position();
        Frames[i].Dir = std::move(next);
        LowOpen = std::min(LowOpen, i);
        if (!Frames[i].Dir.Seek(position)) {
            FailFrom(i);
            break;
        }
        parent = &Frames[i].Dir;
        parentIndex = i;
    }
    OpenCount -= passing.IsOpen();
    return !Frames[top].Failed;
}

#include "media/CatalogueWalk.h"

#include "platform/files/BoundedFiles.h"
#include "platform/text/Text.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace {

// The size test is 32-bit; a file past 2 GiB counts as the largest 32-bit size rather
// than wrapping to a small or negative one.
std::int32_t Size32(std::int64_t size)
{
    return static_cast<std::int32_t>(std::min<std::int64_t>(size, std::numeric_limits<std::int32_t>::max()));
}

bool IsAscii(std::string_view text)
{
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

} // namespace

TCatalogueWalk::TCatalogueWalk(TRules rules, std::int32_t runningCount, std::int64_t filesSeen)
    : Rules(std::move(rules)), First(runningCount), Count(runningCount), Last(runningCount - 1), Files(filesSeen)
{
}

void TCatalogueWalk::Run(const std::string& folder) { TFolderWalk(*this).Run(folder); }

// Folders visited get the key's values in turn and, after the last, the empty name that
// matches nothing, then the first value again: the steps of successive list lookups.
const std::string& TCatalogueWalk::NextExitKey()
{
    static const std::string none;
    const std::size_t step = ExitKeyVisits++ % (Rules.ExitKeys.size() + 1);
    return step < Rules.ExitKeys.size() ? Rules.ExitKeys[step] : none;
}

void TCatalogueWalk::FolderEntered(const TDirList& folder)
{
    // One key per folder visited, even one that cannot be opened.
    if (folder.HasFile(NextExitKey().c_str()))
        KeyFound = true;
}

void TCatalogueWalk::FileFound(const std::string& folderPath, const TDirEntry& entry, const TDirList& folder)
{
    ++Files;
    // A path too long to open would be a photo no screen can show.
    if (Count >= MaxEntries || folderPath.size() + entry.Name.size() > MaxPathLength || !IsPhotoName(entry.Name))
        return;
    const std::int64_t size = entry.Size >= 0 ? entry.Size : folder.FileSize(entry.Name.data());
    if (size < 0 || Size32(size) <= Rules.MinSize)
        return;
    Entries.emplace_back().assign(folderPath).append(entry.Name);
    ++Count;
}

void TCatalogueWalk::FolderLeft() { Last = Count - 1; }

// Full, or given up on by the kiosk, which then has no use for the rest.
bool TCatalogueWalk::WalkFull() const { return Count >= MaxEntries || !FileProgress(); }

// Only the photo names need a size: the rules do not change during a walk.
bool TCatalogueWalk::WantsSize(std::string_view name) const { return IsPhotoName(name); }

bool TCatalogueWalk::IsPhotoName(std::string_view name) const
{
    std::string_view tail = name.substr(name.size() - std::min<std::size_t>(name.size(), 3));
    if (!IsAscii(tail))
        return MatchesSlot(AnsiLowerCase(LastChars(name, 3)));
    // Three ASCII bytes are three characters: lower-case them without an allocation.
    char lower[3];
    for (std::size_t i = 0; i < tail.size(); ++i)
        lower[i] = tail[i] >= 'A' && tail[i] <= 'Z' ? static_cast<char>(tail[i] + 32) : tail[i];
    return MatchesSlot(std::string_view(lower, tail.size()));
}

bool TCatalogueWalk::MatchesSlot(std::string_view tail) const
{
    return std::find(Rules.Exts.begin(), Rules.Exts.end(), tail) != Rules.Exts.end();
}

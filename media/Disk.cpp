#include "media/Disk.h"

#include "platform/files/BoundedFiles.h"

#include "core/Parametry.h"
#include "core/ReadParam.h"
#include "platform/files/BoundedFiles.h"
#include "platform/text/Convert.h"
#include "platform/system/Journal.h"
#include "platform/files/Paths.h"
#include "platform/text/Text.h"
#include "platform/files/Volume.h"

#include <algorithm>
#include <limits>
#include <utility>

TDisk* Disk = nullptr;

namespace {

// The size test is 32-bit; a file past 2 GiB counts as the largest 32-bit size rather
// than wrapping to a small or negative one.
std::int32_t Size32(std::int64_t size)
{
    return static_cast<std::int32_t>(std::min<std::int64_t>(size, std::numeric_limits<std::int32_t>::max()));
}

// Entries are the root followed directly by the walk's folders: a root written without
// its separator ("/media/kiosk/card") would glue the two into a path that names nothing.
std::string DriveRoot(const std::string& value)
{
    if (value.empty() || value.back() == '\\' || value.back() == '/')
        return value;
    return value + '\\';
}

bool IsAscii(std::string_view text)
{
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

} // namespace

TDisk::TDisk() = default;

void TDisk::FillSlot(std::array<std::string, SlotCount>& slots, const std::string& value)
{
    for (std::string& slot : slots) {
        if (slot == value)
            return;
        if (slot.empty()) {
            slot = value;
            return;
        }
    }
}

void TDisk::SetOption(const std::string& Name, const std::string& Value)
{
    if (Name == "Drv") {
        FillSlot(Drives, DriveRoot(Value));
        // A card that stops answering must not hold the screen: every look at it is bounded.
        BoundMediumUnder(DriveRoot(Value));
    }
    else if (Name == "Ext")
        FillSlot(Exts, Value);
    else if (Name == "FileMinSize")
        MinSize = StrToInt(Value);
}

void TDisk::Poll()
{
    if (Mounted) {
        if (!IsVolumePresent(Root))
            Unmount();
        return;
    }
    for (const std::string& drive : Drives) {
        if (drive.empty())
            return;
        if (IsVolumePresent(drive)) {
            Mounted = true;
            Root = drive;
            Scan(Root, true);
            ExplainEmptyCatalogue();
            return;
        }
    }
}

void TDisk::Unmount()
{
    Mounted = false;
    Names.clear();
    Names.shrink_to_fit();
    Root.clear();
    FLastIndex = 0;
}

void TDisk::Scan(const std::string& Folder, bool TopLevel)
{
    ResetPending = TopLevel;
    ReadExitKeys();
    TFolderWalk(*this).Run(Folder);
}

// The key's list is read to its end here rather than one lookup per folder: the shared
// lookup cursor would otherwise carry over from the last scan, and a service card's root
// could get the empty name that ends the list.
void TDisk::ReadExitKeys()
{
    ExitKeys.clear();
    ExitKeyVisits = 0;
    for (const std::string& value : ReadParamList("Orvanta", "ExitKey", TParametry::MaxLines)) {
        std::string key = NativePath(value);
        // The name is looked up inside the folder, as appending it to the folder's path does.
        key.erase(0, key.find_first_not_of('/'));
        ExitKeys.push_back(std::move(key));
    }
}

// Folders visited get the key's values in turn and, after the last, the empty name that
// matches nothing, then the first value again: the steps of successive list lookups.
const std::string& TDisk::NextExitKey()
{
    static const std::string none;
    const std::size_t step = ExitKeyVisits++ % (ExitKeys.size() + 1);
    return step < ExitKeys.size() ? ExitKeys[step] : none;
}

void TDisk::FolderEntered(const TDirList& folder)
{
    // One key per folder visited, even one that cannot be opened.
    if (folder.HasFile(NextExitKey().c_str()))
        FExitKeyFound = true;
    if (ResetPending) {
        RunningCount = 0;
        FilesSeen = 0;
    }
    ResetPending = false;
}

void TDisk::FileFound(const std::string& folderPath, const TDirEntry& entry, const TDirList& folder)
{
    ++FilesSeen;
    // A path too long to open would be a photo no screen can show.
    if (RunningCount >= MaxEntries || folderPath.size() + entry.Name.size() > MaxPathLength ||
        !IsPhotoName(entry.Name))
        return;
    const std::int64_t size = entry.Size >= 0 ? entry.Size : folder.FileSize(entry.Name.data());
    if (size >= 0 && Size32(size) > MinSize)
        Enter(folderPath, entry.Name);
}

void TDisk::ExplainEmptyCatalogue() const
{
    // The customer sees an empty page; the operator learns why (a camera or phone whose
    // endings the configuration does not list, or a size limit above the photos').
    if (FLastIndex >= 0 || FilesSeen == 0)
        return;
    std::string exts;
    for (const std::string& ext : Exts)
        if (!ext.empty())
            exts += (exts.empty() ? "" : ", ") + ext;
    WriteJournal("The medium at " + Root + " holds " + IntToStr(FilesSeen) + (FilesSeen == 1 ? " file" : " files") + " but no photo: none ends in [Disk] Ext (" +
                 exts + ") and is larger than [Disk] FileMinSize (" + IntToStr(MinSize) + " bytes)");
}

void TDisk::FolderLeft() { FLastIndex = RunningCount - 1; }

bool TDisk::WalkFull() const { return RunningCount >= MaxEntries; }

// Only the photo names need a size: the extension slots do not change during a scan.
bool TDisk::WantsSize(std::string_view name) const { return IsPhotoName(name); }

bool TDisk::IsPhotoName(std::string_view name) const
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

bool TDisk::MatchesSlot(std::string_view tail) const
{
    for (const std::string& ext : Exts) {
        if (ext.empty())
            return false;
        if (ext == tail)
            return true;
    }
    return false;
}

void TDisk::Enter(const std::string& folderPath, std::string_view name)
{
    const auto index = static_cast<std::size_t>(RunningCount);
    if (Names.size() <= index)
        Names.resize(index + 1);
    Names[index].assign(folderPath).append(name);
    ++RunningCount;
}

bool TDisk::IsMounted() const { return Mounted; }

std::int32_t TDisk::LastIndex() const { return FLastIndex; }

std::string TDisk::FileName(std::int32_t Index) const
{
    if (Index < 0 || static_cast<std::size_t>(Index) >= Names.size())
        return {};
    return Names[static_cast<std::size_t>(Index)];
}

bool TDisk::ExitKeyFound() const { return FExitKeyFound; }

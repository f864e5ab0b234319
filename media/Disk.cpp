#include "media/Disk.h"

#include "core/Parametry.h"
#include "core/ReadParam.h"
#include "platform/files/BoundedFiles.h"
#include "platform/system/Errors.h"
#include "platform/text/Convert.h"
#include "platform/system/Journal.h"
#include "platform/files/Paths.h"
#include "platform/files/Volume.h"

#include <algorithm>
#include <memory>
#include <utility>

TDisk* Disk = nullptr;

namespace {

// Entries are the root followed directly by the walk's folders: a root written without
// its separator ("/media/kiosk/card") would glue the two into a path that names nothing.
std::string DriveRoot(const std::string& value)
{
    if (value.empty() || value.back() == '\\' || value.back() == '/')
        return value;
    return value + '\\';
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
            // A medium that stops answering during its walk counts as pulled: the next poll
            // that finds it answering takes it for a new one.
            if (!Walk(Root, true)) {
                Unmount();
                return;
            }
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

void TDisk::Scan(const std::string& Folder, bool TopLevel) { Walk(Folder, TopLevel); }

bool TDisk::Walk(const std::string& Folder, bool TopLevel)
{
    // Shared with the worker: a walk given up on still owns all it writes.
    auto walk = std::make_shared<TCatalogueWalk>(Rules(), TopLevel ? 0 : RunningCount, TopLevel ? 0 : FilesSeen);
    if (!IsBoundedPath(Folder)) {
        walk->Run(Folder);
    } else {
        try {
            RunBounded(Folder, "Cannot open folder", false, [walk, Folder] { walk->Run(Folder); });
        } catch (const EFOpenError&) {
            // The journal has been told which medium stopped answering.
            return false;
        }
    }
    Take(*walk);
    return true;
}

TCatalogueWalk::TRules TDisk::Rules() const
{
    TCatalogueWalk::TRules rules;
    for (const std::string& ext : Exts) {
        if (ext.empty())
            break;
        rules.Exts.push_back(ext);
    }
    rules.MinSize = MinSize;
    rules.ExitKeys = ReadExitKeys();
    return rules;
}

// The key's list is read to its end here rather than one lookup per folder: the shared
// lookup cursor would otherwise carry over from the last scan, and a service card's root
// could get the empty name that ends the list. Read on the caller's thread, as the store is.
std::vector<std::string> TDisk::ReadExitKeys()
{
    std::vector<std::string> keys;
    for (const std::string& value : ReadParamList("Orvanta", "ExitKey", TParametry::MaxLines)) {
        std::string key = NativePath(value);
        // The name is looked up inside the folder, as appending it to the folder's path does.
        key.erase(0, key.find_first_not_of('/'));
        keys.push_back(std::move(key));
    }
    return keys;
}

void TDisk::Take(TCatalogueWalk& walk)
{
    std::vector<std::string>& found = walk.Found();
    const auto first = static_cast<std::size_t>(walk.FirstIndex());
    if (first == 0 && Names.size() <= found.size()) {
        Names = std::move(found);
    } else {
        if (Names.size() < first + found.size())
            Names.resize(first + found.size());
        std::move(found.begin(), found.end(), Names.begin() + static_cast<std::ptrdiff_t>(first));
    }
    RunningCount = walk.RunningCount();
    FLastIndex = walk.LastIndex();
    FilesSeen = walk.FilesSeen();
    FExitKeyFound = FExitKeyFound || walk.ExitKeyFound();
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

bool TDisk::IsMounted() const { return Mounted; }

std::int32_t TDisk::LastIndex() const { return FLastIndex; }

std::string TDisk::FileName(std::int32_t Index) const
{
    if (Index < 0 || static_cast<std::size_t>(Index) >= Names.size())
        return {};
    return Names[static_cast<std::size_t>(Index)];
}

bool TDisk::ExitKeyFound() const { return FExitKeyFound; }

#pragma once
// The media watcher and photo catalogue: polls the configured drive roots, walks an
// inserted medium and lists its photo files in walk order. On a drive root the walk runs on
// a worker under the file time limit (BoundedFiles.h): a medium that stops answering during
// its first walk is given up on and counts as pulled, and the screen waits no longer.
#include "core/ReadParam.h"
#include "media/CatalogueWalk.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

class TDisk {
public:
    static constexpr std::size_t SlotCount = MaxDiskValues;
    static constexpr std::int32_t MaxEntries = TCatalogueWalk::MaxEntries;

    TDisk();
    // "Drv" and "Ext" fill the first free slot with a new value (a drive root gets its
    // trailing separator when it lacks one); "FileMinSize" sets the minimum photo size
    // (StrToInt). Any other name does nothing.
    void SetOption(const std::string& Name, const std::string& Value);
    // Notices a medium coming (and catalogues it) or going (and empties the catalogue).
    void Poll();
    // Walks Folder (a kiosk path ending in "\"), entering photos into the catalogue.
    void Scan(const std::string& Folder, bool TopLevel);
    // True while a medium is present and catalogued.
    bool IsMounted() const;
    // The index of the last catalogue entry; -1 for a medium without photos.
    std::int32_t LastIndex() const;
    // The catalogue entry at Index; "" from the count up to 999 999.
    std::string FileName(std::int32_t Index) const;
    // The root folder of the medium catalogued (a kiosk path); "" when none is.
    const std::string& MediumRoot() const { return Root; }
    // True once a scan has seen the exit-key file on a medium.
    bool ExitKeyFound() const;

private:
    static void FillSlot(std::array<std::string, SlotCount>& slots, const std::string& value);
    // Walks Folder as Scan does; false, the catalogue as it was, when the medium stopped
    // answering and the walk was given up on.
    bool Walk(const std::string& Folder, bool TopLevel);
    TCatalogueWalk::TRules Rules() const;
    static std::vector<std::string> ReadExitKeys();
    // Takes over what a walk that ended found.
    void Take(TCatalogueWalk& walk);
    void Unmount();
    // Tells the operator's journal why a medium holding files gave no photo.
    void ExplainEmptyCatalogue() const;

    std::array<std::string, SlotCount> Drives;
    std::array<std::string, SlotCount> Exts;
    std::int32_t MinSize = 300000;
    std::int32_t FLastIndex = 0;
    // Only the filled part of the catalogue is held; every index past it reads as "".
    std::vector<std::string> Names;

    bool Mounted = false;
    std::string Root;
    bool FExitKeyFound = false;
    std::int32_t RunningCount = 0;
    // Every regular file the last top-level scan met, photo or not.
    std::int64_t FilesSeen = 0;
};

// The one media catalogue of the program.
extern TDisk* Disk;

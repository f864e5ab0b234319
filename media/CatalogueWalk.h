#pragma once
// One walk of a medium that catalogues its photos: the photo rules and the exit keys it goes
// by, and everything it finds, are its own. A walk the kiosk has stopped waiting for (its
// medium stopped answering) goes on by itself on its threads, writing only into itself, until
// the medium answers and it sees that nobody waits for it any more.
#include "media/FolderWalk.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class TCatalogueWalk : private TWalkVisitor {
public:
    static constexpr std::int32_t MaxEntries = 10000;

    struct TRules {
        // The extension slots up to the first empty one, in slot order.
        std::vector<std::string> Exts;
        // A photo is strictly larger than this.
        std::int32_t MinSize = 300000;
        // The exit-key values as configured (native, relative to a folder).
        std::vector<std::string> ExitKeys;
    };

    // A walk that enters photos from the running count on; filesSeen goes on counting.
    TCatalogueWalk(TRules rules, std::int32_t runningCount, std::int64_t filesSeen);
    // Walks the folder at the kiosk path folder (ending in "\").
    void Run(const std::string& folder);

    // The entries found, for the indexes from the running count given on.
    std::vector<std::string>& Found() { return Entries; }
    std::int32_t FirstIndex() const { return First; }
    std::int32_t RunningCount() const { return Count; }
    std::int32_t LastIndex() const { return Last; }
    // Regular files met, photo or not, with those counted before.
    std::int64_t FilesSeen() const { return Files; }
    bool ExitKeyFound() const { return KeyFound; }

private:
    void FolderEntered(const TDirList& folder) override;
    void FileFound(const std::string& folderPath, const TDirEntry& entry, const TDirList& folder) override;
    void FolderLeft() override;
    bool WalkFull() const override;
    bool WantsSize(std::string_view name) const override;

    const std::string& NextExitKey();
    bool IsPhotoName(std::string_view name) const;
    bool MatchesSlot(std::string_view tail) const;

    const TRules Rules;
    const std::int32_t First;
    std::int32_t Count;
    std::int32_t Last;
    std::int64_t Files;
    bool KeyFound = false;
    // How many folders have been handed an exit key.
    std::size_t ExitKeyVisits = 0;
    std::vector<std::string> Entries;
};

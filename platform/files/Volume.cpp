#include "platform/files/Volume.h"

#include "platform/files/BoundedFiles.h"
#include "platform/files/DirList.h"
#include "platform/files/Paths.h"

#include <exception>
#include <string>

bool IsVolumePresent(std::string_view root)
{
    // A card that stops answering counts as pulled: its own error says so in the journal.
    if (IsBoundedPath(root)) {
        try {
            return Bounded<bool>(root, "Cannot open folder", false, [r = std::string(root)] { return IsVolumePresent(r); });
        } catch (const std::exception&) {
            return false;
        }
    }
    TDirList list;
    if (!list.OpenPath(NativePath(root)))
        return false;
    TDirEntry entry;
    return list.IsMountPoint() || list.Next(entry);
}

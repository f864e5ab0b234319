#include "platform/Volume.h"

#include "platform/DirList.h"
#include "platform/Paths.h"

bool IsVolumePresent(std::string_view root)
{
    TDirList list;
    if (!list.OpenPath(NativePath(root)))
        return false;
    TDirEntry entry;
    return list.IsMountPoint() || list.Next(entry);
}

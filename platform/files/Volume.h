#pragma once
// Is a medium present at a drive root? The POSIX stand-in for asking a drive for its volume.
#include <string_view>

// True when the root (a kiosk path) is a folder that can be opened and is either a mount
// point (its device differs from its parent's) or holds at least one entry. On a bounded
// root (BoundedFiles.h) a medium that does not answer within the limit is not present.
bool IsVolumePresent(std::string_view root);

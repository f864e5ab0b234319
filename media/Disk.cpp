#include "media/Disk.h"

TDisk* Disk = nullptr;

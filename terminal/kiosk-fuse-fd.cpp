// Stands in for fusermount where the mount helper runs exfat-fuse as an unprivileged user
// (in a mount namespace of the daemon's own): root has already mounted the FUSE connection at
// the drive root, so the daemon's request to mount is answered with that connection's
// descriptor, KIOSK_FUSE_FD, and its request to unmount is left to root, which unmounts when
// the medium goes. The FUSE library calls it as "fusermount [-o OPTIONS] [-u] -- MOUNTPOINT"
// with the socket to answer on in _FUSE_COMMFD.
#include "platform/system/Descriptors.h"

#include <charconv>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <string_view>

namespace {

std::optional<int> Number(const char* name)
{
    const char* text = std::getenv(name);
    int value = -1;
    if (!text || std::from_chars(text, text + std::string_view(text).size(), value).ec != std::errc() || value < 0)
        return std::nullopt;
    return value;
}

} // namespace

int main(int argc, char** argv)
{
    for (int i = 1; i < argc && std::string_view(argv[i]) != "--"; ++i)
        if (std::string_view(argv[i]) == "-u")
            return 0;
    const std::optional<int> socket = Number("_FUSE_COMMFD");
    const std::optional<int> connection = Number("KIOSK_FUSE_FD");
    if (!socket || !connection) {
        std::cerr << "kiosk-fuse-fd: run by the FUSE library for the mount helper only\n";
        return 1;
    }
    if (!SendDescriptor(*socket, *connection)) {
        std::cerr << "kiosk-fuse-fd: the FUSE connection could not be handed over\n";
        return 1;
    }
    return 0;
}

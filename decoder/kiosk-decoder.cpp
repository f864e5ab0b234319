// The picture decoder process the kiosk starts: it decodes a stranger's pictures behind the
// sandbox's walls, so that no picture can take the kiosk or its customers' orders with it.
//   kiosk-decoder --serve SOCKET IDLE HEADROOM
#include "platform/pictures/qt/DecoderWorker.h"

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 5 || std::string(argv[1]) != "--serve") {
        std::fprintf(stderr, "kiosk-decoder: started by the kiosk only (--serve SOCKET IDLE HEADROOM)\n");
        return 2;
    }
    return RunDecoderWorker(std::atoi(argv[2]), std::atoll(argv[3]), std::atoll(argv[4]));
}

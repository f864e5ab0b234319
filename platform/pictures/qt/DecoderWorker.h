#pragma once
// The decoder process's side: loads every decoder, raises the sandbox's walls, then answers
// the kiosk's requests on its socket one after another until the kiosk goes.
#include <cstdint>

// Serves on Socket with Idle bytes of address space beyond what the loaded decoders map, more
// while the kiosk grants a decode its share, never more than Headroom; the exit status.
int RunDecoderWorker(int Socket, std::int64_t Idle, std::int64_t Headroom);

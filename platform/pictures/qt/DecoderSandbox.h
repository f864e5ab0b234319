#pragma once
// The walls of a decoder process, raised once its decoders and plugins are loaded and before
// it reads a stranger's byte: an address-space limit, and a system-call filter that leaves
// only what decoding needs: memory, the descriptors it was given, threads, the clock. Opening
// a file is refused; a socket, a program start or anything else unlisted ends the process.
#include <cstdint>

namespace DecoderSandbox {

// Limits the address space to what the process maps now plus Idle bytes, a limit the kiosk
// raises while it grants a decode its share, never past Headroom bytes; no core dumps.
bool LimitMemory(std::int64_t Idle, std::int64_t Headroom);
// Installs the filter; false when the kernel would not take it.
bool InstallFilter();

} // namespace DecoderSandbox

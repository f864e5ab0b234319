#pragma once
// One message with at most two descriptors beside it, over a sequenced-packet socket.
#include <cstddef>
#include <sys/types.h>

namespace DecoderSocket {

// False when the message could not go (the other side has gone); never raises SIGPIPE. A
// descriptor of -1 is none.
bool Send(int Socket, const void* Data, std::size_t Size, int Fd = -1, int Second = -1);
// The message's length (0 when the other side has gone, -1 on an error or a message of
// another length); the descriptors that came along go to *Fd and *Second (else -1; without
// Second, a second one is closed), extra ones are closed.
ssize_t Receive(int Socket, void* Data, std::size_t Size, int* Fd, int* Second = nullptr);

} // namespace DecoderSocket

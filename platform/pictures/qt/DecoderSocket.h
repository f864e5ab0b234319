#pragma once
// One message with at most one descriptor beside it, over a sequenced-packet socket.
#include <cstddef>
#include <sys/types.h>

namespace DecoderSocket {

// False when the message could not go (the other side has gone); never raises SIGPIPE.
bool Send(int Socket, const void* Data, std::size_t Size, int Fd = -1);
// The message's length (0 when the other side has gone, -1 on an error or a message of
// another length); a descriptor that came along goes to *Fd (else -1), extra ones are closed.
ssize_t Receive(int Socket, void* Data, std::size_t Size, int* Fd);

} // namespace DecoderSocket

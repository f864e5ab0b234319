#pragma once
// A descriptor handed to another process over a local socket.
#include <cstddef>

// Sends Size bytes of Data as one message over the connected local socket Socket, with Fd
// beside them unless it is -1, again after a signal; false when the message did not all go
// (the other side has gone: never SIGPIPE).
bool SendWithDescriptor(int Socket, const void* Data, std::size_t Size, int Fd);
// The same with Count descriptors (at most MaxDescriptors) beside them.
inline constexpr std::size_t MaxDescriptors = 4;
bool SendWithDescriptors(int Socket, const void* Data, std::size_t Size, const int* Fds, std::size_t Count);
// Sends Descriptor over the connected local socket Socket, with one byte, as a FUSE library
// expects its mount program to; false when it could not be sent.
bool SendDescriptor(int Socket, int Descriptor);

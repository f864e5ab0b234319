#pragma once
// A descriptor handed to another process over a local socket.

// Sends Descriptor over the connected local socket Socket, with one byte, as a FUSE library
// expects its mount program to; false when it could not be sent.
bool SendDescriptor(int Socket, int Descriptor);

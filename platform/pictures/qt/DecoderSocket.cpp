/*
 * Carries one whole message and its descriptors per call: Send leaves the sending to
 * SendWithDescriptors, while Receive decides which of the arriving descriptors the caller gets to
 * own.
 */
#include "platform/pictures/qt/DecoderSocket.h"

#include "platform/system/Descriptors.h"

#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <unistd.h>
#include <utility>

namespace DecoderSocket {

bool Send(int Socket, const void* Data, std::size_t Size, int Fd, int Second)
{
    const int fds[2] = {Fd, Second};
    // Second counts only beside a valid Fd: with Fd -1 and Second 5, none goes.
    return SendWithDescriptors(Socket, Data, Size, fds, Fd < 0 ? 0 : Second < 0 ? 1 : 2);
}

ssize_t Receive(int Socket, void* Data, std::size_t Size, int* Fd, int* Second)
{
    *Fd = -1;
    if (Second)
        *Second = -1;
    iovec io{Data, Size};
    msghdr msg{};
    msg.msg_iov = &io;
    msg.msg_iovlen = 1;
    // Room for four, so that one or two extra descriptors still arrive and get closed below;
    // beyond that MSG_CTRUNC refuses the message.
    alignas(cmsghdr) char control[CMSG_SPACE(4 * sizeof(int))] = {};
    msg.msg_control = control;
    msg.msg_controllen = sizeof control;
    ssize_t n;
    do
        n = ::recvmsg(Socket, &msg, MSG_CMSG_CLOEXEC);
    while (n < 0 && errno == EINTR);
    for (cmsghdr* c = n >= 0 ? CMSG_FIRSTHDR(&msg) : nullptr; c; c = CMSG_NXTHDR(&msg, c)) {
        if (c->cmsg_level != SOL_SOCKET || c->cmsg_type != SCM_RIGHTS)
            continue;
        // cmsg_len includes the header: on 64-bit, two descriptors give (24 - 16) / 4 = 2.
        const std::size_t count = (c->cmsg_len - CMSG_LEN(0)) / sizeof(int);
        for (std::size_t k = 0; k < count; ++k) {
            int fd;
            std::memcpy(&fd, CMSG_DATA(c) + k * sizeof(int), sizeof(int));
            if (*Fd < 0)
                *Fd = fd;
            else if (Second && *Second < 0)
                *Second = fd;
            else
                ::close(fd);
        }
    }
    // A refused message leaves the caller no descriptors: both are closed and reset to -1, so a
    // caller's own cleanup closes nothing twice.
    if (n > 0 && (std::size_t(n) != Size || (msg.msg_flags & (MSG_TRUNC | MSG_CTRUNC)))) {
        for (int* fd : {Fd, Second})
            if (fd && *fd >= 0)
                ::close(std::exchange(*fd, -1));
        return -1;
    }
    return n;
}

} // namespace DecoderSocket

#include "platform/system/Descriptors.h"

#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <sys/uio.h>

bool SendWithDescriptors(int Socket, const void* Data, std::size_t Size, const int* Fds, std::size_t Count)
{
    iovec io{const_cast<void*>(Data), Size};
    msghdr msg{};
    msg.msg_iov = &io;
    msg.msg_iovlen = 1;
    alignas(cmsghdr) char control[CMSG_SPACE(MaxDescriptors * sizeof(int))] = {};
    if (Count > MaxDescriptors)
        return false;
    if (Count > 0) {
        msg.msg_control = control;
        msg.msg_controllen = CMSG_SPACE(Count * sizeof(int));
        cmsghdr* c = CMSG_FIRSTHDR(&msg);
        c->cmsg_level = SOL_SOCKET;
        c->cmsg_type = SCM_RIGHTS;
        c->cmsg_len = CMSG_LEN(Count * sizeof(int));
        std::memcpy(CMSG_DATA(c), Fds, Count * sizeof(int));
    }
    for (;;) {
        const ssize_t n = ::sendmsg(Socket, &msg, MSG_NOSIGNAL);
        if (n >= 0)
            return std::size_t(n) == Size;
        if (errno != EINTR)
            return false;
    }
}

bool SendWithDescriptor(int Socket, const void* Data, std::size_t Size, int Fd)
{
    return SendWithDescriptors(Socket, Data, Size, &Fd, Fd >= 0 ? 1 : 0);
}

bool SendDescriptor(int Socket, int Descriptor)
{
    const char byte = 0;
    return SendWithDescriptor(Socket, &byte, 1, Descriptor);
}

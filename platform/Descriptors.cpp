#include "platform/Descriptors.h"

#include <cstring>
#include <sys/socket.h>
#include <sys/uio.h>

bool SendDescriptor(int Socket, int Descriptor)
{
    char byte = 0;
    iovec data{&byte, 1};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
    msghdr message{};
    message.msg_iov = &data;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    cmsghdr* header = CMSG_FIRSTHDR(&message);
    header->cmsg_level = SOL_SOCKET;
    header->cmsg_type = SCM_RIGHTS;
    header->cmsg_len = CMSG_LEN(sizeof(int));
    std::memcpy(CMSG_DATA(header), &Descriptor, sizeof(int));
    return ::sendmsg(Socket, &message, MSG_NOSIGNAL) == 1;
}

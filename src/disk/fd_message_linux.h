#pragma once

// The drive probe's messages: one datagram, and with it the socket its answer goes to.
#include <cstddef>

#include <sys/socket.h>
#include <sys/uio.h>

// Control space for one passed descriptor.
struct OneFdSpace {
    alignas(cmsghdr) char bytes[CMSG_SPACE(sizeof(int))] = {};
};

// A message of the one part `part`, with room for one descriptor in `space`; both stay the
// caller's and must outlive the message.
inline msghdr OneFdMessage(iovec &part, OneFdSpace &space)
{
    msghdr header{};
    header.msg_iov = &part;
    header.msg_iovlen = 1;
    header.msg_control = space.bytes;
    header.msg_controllen = sizeof space.bytes;
    return header;
}

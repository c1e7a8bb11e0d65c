#pragma once

// The drive probe's messages: one datagram, and with it the socket its answer goes to, if not
// the probe's own. Each query starts with its number, and its answer with the same number.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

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

// The longest query the probe reads; a longer one comes with its own socket, and fails.
constexpr size_t kQueryLimit = 16384;
constexpr size_t kNumberBytes = sizeof(uint64_t);

inline std::string Numbered(uint64_t number, std::string_view message)
{
    std::string out(kNumberBytes, '\0');
    std::memcpy(out.data(), &number, kNumberBytes);
    out.append(message);
    return out;
}

// The number a message starts with; nothing for one too short to hold it.
inline std::optional<uint64_t> NumberOf(std::string_view message)
{
    if (message.size() < kNumberBytes)
        return std::nullopt;
    uint64_t number = 0;
    std::memcpy(&number, message.data(), kNumberBytes);
    return number;
}

#include "block_events_linux.h"

#include <cerrno>
#include <cstring>
#include <string_view>

#include <linux/magic.h>
#include <linux/netlink.h>
#include <linux/nsfs.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/statfs.h>

namespace
{

// The kernel's events go to the multicast group 1 of the socket.
constexpr unsigned kKernelEvents = 1;
// The inode number of the first user namespace, fixed by the kernel.
constexpr ino_t kInitialUserNamespace = 0xEFFFFFFD;

bool IsSysfs(const std::string &path)
{
    struct statfs f;
    return ::statfs(path.c_str(), &f) == 0 && f.f_type == SYSFS_MAGIC;
}

// The kernel sends its device events only to the network namespaces of the first user
// namespace; elsewhere a socket would bind and hear nothing.
bool HearsDeviceEvents()
{
    const posixio::Fd net = posixio::openFile("/proc/self/ns/net", O_RDONLY);
    if (!net)
        return false;
    const posixio::Fd owner(::ioctl(net.get(), NS_GET_USERNS));
    struct stat st;
    return owner && ::fstat(owner.get(), &st) == 0 && st.st_ino == kInitialUserNamespace;
}

// An event message: "ACTION@DEVPATH", then "KEY=VALUE" fields, each ended by a NUL byte.
bool IsBlockEvent(std::string_view message)
{
    while (!message.empty()) {
        const size_t end = message.find('\0');
        const std::string_view field = message.substr(0, end);
        if (field == "SUBSYSTEM=block")
            return true;
        if (end == std::string_view::npos)
            break;
        message.remove_prefix(end + 1);
    }
    return false;
}

} // namespace

BlockEvents::BlockEvents(const std::string &sysfsRoot)
{
    if (!IsSysfs(sysfsRoot + "/block") || !HearsDeviceEvents())
        return;
    posixio::Fd s(
        ::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC | SOCK_NONBLOCK, NETLINK_KOBJECT_UEVENT));
    if (!s)
        return;
    sockaddr_nl address{};
    address.nl_family = AF_NETLINK;
    address.nl_groups = kKernelEvents;
    if (::bind(s.get(), reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0)
        return;
    m_socket = std::move(s);
}

bool BlockEvents::Changed()
{
    if (!Watching())
        return true;
    bool changed = false;
    for (;;) {
        char message[8192];
        sockaddr_nl from{};
        socklen_t length = sizeof from;
        const ssize_t n = ::recvfrom(m_socket.get(), message, sizeof message, MSG_TRUNC,
                                     reinterpret_cast<sockaddr *>(&from), &length);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            // ENOBUFS: events were lost while the queue was full; anything may have changed.
            return changed || errno != EAGAIN;
        }
        // Only the kernel's own (port 0); a message cut short may have lost its subsystem.
        if (from.nl_pid == 0 && (n > static_cast<ssize_t>(sizeof message) ||
                                 IsBlockEvent(std::string_view(message, static_cast<size_t>(n)))))
            changed = true;
    }
}

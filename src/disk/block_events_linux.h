#pragma once

#include "posixio.h"

#include <string>

// Whether a block device came, went or changed since the last look, from the kernel's device
// events (a NETLINK_KOBJECT_UEVENT socket), so that what the letters need from sysfs is read
// again only then. The kernel sends a device's event after its sysfs folder is made and before
// it is taken away.
class BlockEvents
{
public:
    // Watches the kernel's events when `sysfsRoot` is this system's sysfs and the events can be
    // had here; otherwise Watching() is false.
    explicit BlockEvents(const std::string &sysfsRoot);

    // False where events cannot be had: a sysfs folder of another system, no netlink socket, or
    // a network namespace that the kernel sends no device events to (one of a user namespace
    // other than the first).
    bool Watching() const { return m_socket.get() >= 0; }

    // True when an event of a block device came since the last call (or some were lost), or when
    // not watching. Never waits.
    bool Changed();

private:
    posixio::Fd m_socket;
};

#pragma once

#include "side_thread.h"

#include <optional>

// Connects the program to the desktop's session bus on a side thread. Qt's screen-reader bridge
// connects at the first control a window builds and waits there until the connection is made;
// begun as soon as the QApplication exists, the connection is made while the window's font is
// chosen. Only on the platforms where Qt has that bridge (X11 and Wayland): elsewhere, as Qt
// itself, the program never touches the bus.
class SessionBusSetUp
{
public:
    SessionBusSetUp();
    SessionBusSetUp(const SessionBusSetUp &) = delete;
    SessionBusSetUp &operator=(const SessionBusSetUp &) = delete;

    // True when a connection is being made (the platform has the bridge).
    bool started() const { return m_thread.has_value(); }

private:
    std::optional<posixio::SideThread> m_thread;
};

#pragma once

#include "side_thread.h"

#include <QDBusConnection>

#include <optional>
#include <string>

// The desktop session's bus, as the whole program (and Qt within it) uses it. The program
// connects to a session bus only where the session has one and never starts one: libdbus, asked
// for the session bus where none is, would launch a bus of its own (dbus-launch --autolaunch) that
// outlives the program.

// The session's bus address: DBUS_SESSION_BUS_ADDRESS when set, else the bus socket in
// XDG_RUNTIME_DIR ("unix:path=$XDG_RUNTIME_DIR/bus") when there is one. Empty: the session has
// no bus.
std::string SessionBusAddress();

// Qt's session connection, settled once for the whole process: connected to SessionBusAddress()
// where it names a bus, else a connection that is not connected. Either way Qt's own users of
// the session bus (its screen-reader bridge, its menus) get this one.
QDBusConnection SessionBus();

// Settles the session connection on a side thread. Qt's screen-reader bridge connects at the
// first control a window builds and waits there until the connection is made; begun as soon as
// the QApplication exists, the connection is made while the window's font is chosen.
class SessionBusSetUp
{
public:
    SessionBusSetUp();
    SessionBusSetUp(const SessionBusSetUp &) = delete;
    SessionBusSetUp &operator=(const SessionBusSetUp &) = delete;

private:
    posixio::SideThread m_thread;
};

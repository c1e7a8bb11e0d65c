#include "session_bus_qt.h"

#include <QByteArray>
#include <QString>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

// The name under which Qt keeps its session connection: QDBusConnection::sessionBus() hands out
// the connection of that name once one is made, and makes one (asking libdbus for the session
// bus, with its autolaunch) only when there is none.
const QString QtSessionConnection = QStringLiteral("qt_default_session_bus");

} // namespace

std::string SessionBusAddress()
{
    if (const char *address = std::getenv("DBUS_SESSION_BUS_ADDRESS"))
        return address;
    const char *runtime = std::getenv("XDG_RUNTIME_DIR");
    if (!runtime || *runtime != '/')
        return {};
    const std::string socket = std::string(runtime) + "/bus";
    struct stat st;
    if (::stat(socket.c_str(), &st) != 0 || !S_ISSOCK(st.st_mode) || st.st_uid != ::getuid())
        return {};
    // D-Bus addresses escape every byte outside [-0-9A-Za-z_/.\*] as %XX.
    std::string address = "unix:path=";
    for (unsigned char c : socket) {
        if (std::isalnum(c) || std::string_view("-_/.\\*").find(static_cast<char>(c)) !=
                                   std::string_view::npos) {
            address += static_cast<char>(c);
        } else {
            char escaped[4];
            std::snprintf(escaped, sizeof escaped, "%%%02X", c);
            address += escaped;
        }
    }
    return address;
}

QDBusConnection SessionBus()
{
    static std::once_flag once;
    std::call_once(once, [] {
        // An empty address connects nowhere, and quickly: the name is then taken by a
        // connection that is not connected, and nothing asks libdbus for the session bus.
        QDBusConnection::connectToBus(QString::fromStdString(SessionBusAddress()),
                                      QtSessionConnection);
    });
    return QDBusConnection::sessionBus();
}

SessionBusSetUp::SessionBusSetUp() : m_thread([] { SessionBus(); }) {}

/*
 * Opens Qt's session-bus connection on a side thread where the platform is xcb or begins with
 * wayland, such as wayland-egl.
 */
#include "session_bus_qt.h"

#include <QDBusConnection>
#include <QGuiApplication>

SessionBusSetUp::SessionBusSetUp()
{
    const QString platform = QGuiApplication::platformName();
    if (platform == QLatin1String("xcb") || platform.startsWith(QLatin1String("wayland")))
        m_thread.emplace([] { QDBusConnection::sessionBus(); });
}

#include "program_start_qt.h"

#include "hostlens_settings.h"
#include "window_font_qt.h"
#include "window_placement.h"

#include <QApplication>
#include <QIcon>
#include <QScreen>
#include <QWidget>

void BeforeApplication()
{
    if (!qEnvironmentVariableIsSet("QT_XCB_GL_INTEGRATION"))
        qputenv("QT_XCB_GL_INTEGRATION", "none");
}

void SetUpApplication(QApplication &app)
{
    app.setApplicationName(QString::fromUtf8(hostlens::AppTitle));
    app.setApplicationVersion(QStringLiteral("%1.%2.%3")
                                  .arg(hostlens::AppVersionMajor)
                                  .arg(hostlens::AppVersionMinor)
                                  .arg(hostlens::AppVersionRevision));
    // The desktop entry's id: on Wayland the window's app id, by which docks and task switchers
    // find the program's icon and name; on X11 Qt puts it on the window too.
    QGuiApplication::setDesktopFileName(QString::fromUtf8(hostlens::AppId));
    app.setFont(WindowFont()); // every window and box shares the main window's font
}

void ShowMainWindow(QWidget &window)
{
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/hostlens.xpm")));
    window.adjustSize();
    // On Wayland the compositor places windows; a client cannot.
    const bool placedByCompositor =
        QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
    if (QScreen *screen = window.screen(); screen && !placedByCompositor) {
        const QRect area = screen->availableGeometry();
        const layout::Point at = layout::CentredPosition(
            {area.x(), area.y(), area.width(), area.height()}, window.width(), window.height());
        window.move(at.x, at.y);
    }
    window.show();
}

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
    if (!qEnvironmentVariableIsSet("QT_XCB_NO_MITSHM"))
        qputenv("QT_XCB_NO_MITSHM", "1");
}

void SetUpApplication(QApplication &app)
{
    app.setApplicationName(QString::fromUtf8(hostlens::AppTitle));
    app.setApplicationVersion(QStringLiteral("%1.%2.%3")
                                  .arg(hostlens::AppVersionMajor)
                                  .arg(hostlens::AppVersionMinor)
                                  .arg(hostlens::AppVersionRevision));
    app.setFont(WindowFont()); // every window and box shares the main window's font
}

void ShowMainWindow(QWidget &window)
{
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/hostlens.xpm")));
    window.adjustSize();
    if (QScreen *screen = window.screen()) {
        const QRect area = screen->availableGeometry();
        const layout::Point at = layout::CentredPosition(
            {area.x(), area.y(), area.width(), area.height()}, window.width(), window.height());
        window.move(at.x, at.y);
    }
    window.show();
}

// Hostlens: builds the real adapters and the main window, then runs the event loop.
#include "composition_linux.h"
#include "frm_hostlens_qt.h"
#include "hostlens_settings.h"
#include "window_font_qt.h"
#include "window_placement.h"

#include <QApplication>
#include <QIcon>
#include <QScreen>

int main(int argc, char *argv[])
{
    FontSetUp fonts; // while Qt connects to the display
    QApplication app(argc, argv);
    fonts.wait();
    app.setApplicationName(QString::fromUtf8(hostlens::AppTitle));
    app.setApplicationVersion(QStringLiteral("%1.%2.%3")
                                  .arg(hostlens::AppVersionMajor)
                                  .arg(hostlens::AppVersionMinor)
                                  .arg(hostlens::AppVersionRevision));
    app.setWindowIcon(QIcon(QStringLiteral(":/hostlens.xpm")));
    app.setFont(WindowFont()); // every window and box shares the main window's font

    LinuxComposition adapters;
    auto *window = new frmHostlens(adapters.mainWindow());
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->Form_Load();
    window->adjustSize();
    if (QScreen *screen = window->screen()) {
        const QRect area = screen->availableGeometry();
        const layout::Point at = layout::CentredPosition(
            {area.x(), area.y(), area.width(), area.height()}, window->width(), window->height());
        window->move(at.x, at.y);
    }
    window->show();
    return app.exec();
}

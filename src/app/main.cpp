// Hostlens: builds the real adapters and the main window, then runs the event loop.
#include "about_services.h"
#include "command_launch_linux.h"
#include "display_driver_xrandr.h"
#include "display_modes.h"
#include "drive_source_linux.h"
#include "file_probe_linux.h"
#include "frm_about_qt.h"
#include "frm_hostlens.h"
#include "message_box_qt.h"
#include "platform_text_linux.h"
#include "registry_linux.h"
#include "system_source_linux.h"
#include "window_font.h"

#include <QApplication>
#include <QIcon>
#include <QScreen>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("Hostlens"));
    app.setApplicationVersion(QStringLiteral("1.0.0"));
    app.setWindowIcon(QIcon(QStringLiteral(":/hostlens.xpm")));
    app.setFont(WindowFont()); // every window and box shares the main window's font

    LinuxSystemSource system;
    LinuxDriveSource drives;
    XrandrDisplayDriver display;
    LinuxCommandLauncher launcher;
    QtMessageBox messages;
    DisplayModeCatalogue modes(display, messages);
    LinuxRegistry registry;
    LinuxFileProbe files;
    LinuxPlatformText platformText;
    LinuxRegistryText registryText;
    AboutServices about{registry, files, launcher, messages, registryText};

    MainWindowServices services{system,
                                drives,
                                modes,
                                launcher,
                                messages,
                                platformText,
                                [&about] { return new frmAbout(about); }};
    auto *window = new frmHostlens(services);
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->Form_Load();
    window->adjustSize();
    if (QScreen *screen = window->screen())
        window->move(screen->availableGeometry().center() - window->rect().center());
    window->show();
    return app.exec();
}

#pragma once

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

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <memory>

// The program's real adapters and main window, put together as the program does.
struct RealWindow {
    LinuxSystemSource system;
    LinuxDriveSource drives;
    XrandrDisplayDriver display;
    LinuxCommandLauncher launcher;
    QtMessageBox messages;
    DisplayModeCatalogue modes{display, messages};
    LinuxRegistry registry;
    LinuxFileProbe files;
    LinuxPlatformText platformText;
    LinuxRegistryText registryText;
    AboutServices about{registry, files, launcher, messages, registryText};
    std::unique_ptr<frmHostlens> window = std::make_unique<frmHostlens>(
        MainWindowServices{system, drives, modes, launcher, messages, platformText,
                           [this] { return new frmAbout(about); }});
};

// Without an X display the mode list cannot be read and the load handler shows its error box:
// while one of these lives, such a box is closed at once, so a benchmark never waits on it.
class BoxDismisser
{
public:
    BoxDismisser()
    {
        m_timer.setInterval(0);
        QObject::connect(&m_timer, &QTimer::timeout, [] {
            if (QWidget *box = QApplication::activeModalWidget())
                box->close();
        });
        m_timer.start();
    }

private:
    QTimer m_timer;
};

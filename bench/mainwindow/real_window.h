#pragma once

#include "composition_linux.h"
#include "frm_hostlens_qt.h"

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <memory>

// The build's drive probe, which the program finds beside it.
inline LinuxComposition::Options RealOptions()
{
    LinuxComposition::Options options;
    options.driveProbe = HOSTLENS_DRIVE_PROBE;
    return options;
}

// The program's real adapters and main window, put together as the program does.
struct RealWindow {
    LinuxComposition adapters{RealOptions()};
    std::unique_ptr<frmHostlens> window = std::make_unique<frmHostlens>(adapters.mainWindow());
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

#pragma once

#include "about_box_qt.h"
#include "display_modes.h"
#include "fake_clock.h"
#include "fake_display.h"
#include "fake_drive_source.h"
#include "fake_launcher.h"
#include "fake_message_box.h"
#include "fake_platform_text.h"
#include "fake_system_source.h"
#include "frm_hostlens_qt.h"
#include "regional_format_qt.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <memory>

// The Qt main window over fakes: a machine with a C drive, three display modes (the second in
// force), a clock the test sets and the regional formats of US English.
struct WindowHarness {
    FakeSystemSource system;
    FakePlatformText platformText;
    FakeDriveSource drives;
    FakeDisplay display;
    FakeMessageBox boxes;
    FakeLauncher launcher;
    DisplayModeCatalogue modes{display, boxes};
    QtRegionalFormat format{QLocale(QLocale::English, QLocale::UnitedStates)};
    FakeClock clock;
    int aboutsMade = 0;
    QtAboutBox about{[this] {
        ++aboutsMade;
        auto *w = new QWidget;
        w->setWindowTitle(QStringLiteral("About Hostlens"));
        return w;
    }};
    std::unique_ptr<frmHostlens> window;

    WindowHarness()
    {
        system.memory = {800 * 1024, 300 * 1024, 4000 * 1024, 1000 * 1024};
        drives.drives['C'] = {2, 1234, {uint64_t(10) << 30}, {uint64_t(20) << 30}, "/ on /dev/vda"};
        display.modes = {Mode(640, 480, 60), Mode(1024, 768, 60), Mode(1280, 1024, 75)};
        display.current = {1024, 768, 32, 60};
    }

    static ModeRecord Mode(int w, int h, int hz)
    {
        ModeRecord r;
        r.dmPelsWidth = w;
        r.dmPelsHeight = h;
        r.dmBitsPerPel = 32;
        r.dmDisplayFrequency = hz;
        r.driverModeId = static_cast<uint64_t>(w);
        return r;
    }

    MainFormServices services()
    {
        return {system, platformText, drives, modes, launcher, boxes, format, clock, about};
    }

    frmHostlens &make()
    {
        window = std::make_unique<frmHostlens>(services());
        return *window;
    }

    frmHostlens &load()
    {
        make().Form_Load();
        return *window;
    }

    template <typename T = QLabel> T *get(const char *name) const
    {
        return window->findChild<T *>(QLatin1String(name));
    }
    QString text(const char *name) const { return get<QLabel>(name)->text(); }
    QComboBox *combo(const char *name) const { return get<QComboBox>(name); }
    void tick() { window->form().Timer1_Timer(); }
    void click(const char *name) { get<QPushButton>(name)->click(); }
};

#pragma once

#include "display_modes.h"
#include "fake_display.h"
#include "fake_drive_source.h"
#include "fake_launcher.h"
#include "fake_message_box.h"
#include "fake_platform_text.h"
#include "fake_system_source.h"
#include "frm_hostlens.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <memory>

// The main window over fakes: a machine with a C drive, three display modes (the second in
// force) and a clock the test sets.
struct WindowHarness {
    FakeSystemSource system;
    FakeDriveSource drives;
    FakeDisplay display;
    FakeMessageBox boxes;
    FakeLauncher launcher;
    FakePlatformText platformText;
    DisplayModeCatalogue modes{display, boxes};
    QDateTime now{QDate(2026, 12, 22), QTime(13, 45, 10)};
    int aboutsMade = 0;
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

    frmHostlens &make()
    {
        MainWindowServices services{system,
                                    drives,
                                    modes,
                                    launcher,
                                    boxes,
                                    platformText,
                                    [this] {
                                        ++aboutsMade;
                                        auto *w = new QWidget;
                                        w->setWindowTitle(QStringLiteral("About Hostlens"));
                                        return w;
                                    },
                                    [this] { return now; },
                                    QLocale(QLocale::English, QLocale::UnitedStates)};
        window = std::make_unique<frmHostlens>(services);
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
    void tick() { QMetaObject::invokeMethod(window.get(), "Timer1_Timer", Qt::DirectConnection); }
    void click(const char *name) { get<QPushButton>(name)->click(); }
};

#pragma once

#include "about_box_qt.h"
#include "fake_machine.h"
#include "frm_hostlens_qt.h"
#include "regional_format_qt.h"
#include "window_thread_qt.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

// The Qt main window over fakes: a machine with a C drive, three display modes (the second in
// force), a clock the test sets and the regional formats of US English. What the window asks of
// the machine ends on another thread; settle() waits until its outcome is shown.
struct WindowHarness : FakeMachine {
    QtWindowThread windowThread;
    QtRegionalFormat format{QLocale(QLocale::English, QLocale::UnitedStates)};
    int aboutsMade = 0;
    QPointer<QWidget> lastAbout; // the dialog made last, until it is deleted
    QtAboutBox about{[this] {
        ++aboutsMade;
        auto *w = new QWidget;
        w->setWindowTitle(QStringLiteral("About Hostlens"));
        lastAbout = w;
        return w;
    }};
    std::unique_ptr<frmHostlens> window;

    MainFormServices services()
    {
        return {system, platformText, drives, modes, launcher,
                boxes,  format,       clock,  about, windowThread};
    }

    frmHostlens &make()
    {
        window = std::make_unique<frmHostlens>(services());
        return *window;
    }

    frmHostlens &load()
    {
        make().Form_Load();
        settle();
        return *window;
    }

    void settle()
    {
        if (!QTest::qWaitFor([&] { return !window->form().Waiting(); }, 10000))
            ADD_FAILURE() << "what the window asked of the machine never came";
    }

    template <typename T = QLabel> T *get(const char *name) const
    {
        return window->findChild<T *>(QLatin1String(name));
    }
    QString text(const char *name) const { return get<QLabel>(name)->text(); }
    QComboBox *combo(const char *name) const { return get<QComboBox>(name); }
    void tick()
    {
        window->form().Timer1_Timer();
        settle();
    }
    void click(const char *name)
    {
        get<QPushButton>(name)->click();
        settle();
    }
};

// The program's start-up steps around its QApplication.
#include "hostlens_settings.h"
#include "program_start_qt.h"

#include <QApplication>

#include <gtest/gtest.h>

namespace
{

TEST(ProgramStart, TheApplicationCarriesTheDesktopEntrysIdAsItsWaylandAppId)
{
    SetUpApplication(*qApp);
    // On Wayland, Qt hands this name to the compositor as the window's app id, by which a desktop
    // matches windows to their desktop entry.
    EXPECT_EQ(QGuiApplication::desktopFileName(), QString::fromUtf8(hostlens::AppId));
    EXPECT_EQ(QCoreApplication::applicationName(), QString::fromUtf8(hostlens::AppTitle));
}

} // namespace

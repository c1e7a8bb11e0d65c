// Keys on the shown window that a desktop user relies on: Enter on a focused push button, and
// text typed into the mode list staying as typed.
#include "window_harness.h"

#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

namespace
{

// The window shown and active, with the focus on `name`.
void FocusOn(WindowHarness &h, const char *name)
{
    h.window->show();
    QApplication::setActiveWindow(h.window.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(h.window.get()));
    QWidget *w = h.get<QWidget>(name);
    w->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([w] { return w->hasFocus(); })) << name;
}

TEST(MainWindowKeys, EnterOrReturnPressesTheFocusedButtonAndNoOther)
{
    WindowHarness h;
    h.load();
    FocusOn(h, "cmdWindowsUpdate");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    h.settle();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Enter); // the keypad's
    h.settle();
    ASSERT_EQ(h.launcher.calls.size(), 2u) << "Windows Update was not pressed by Enter";
    EXPECT_EQ(h.launcher.calls[0].commandLine.rfind("Start http://", 0), 0u);

    // Change, focused, takes Enter too: its warning box comes up.
    FocusOn(h, "cmdChange");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_FALSE(h.boxes.shown.empty()) << "Change was not pressed by Enter";

    // With the focus in the mode list no button is the default: Enter presses nothing.
    h.boxes.shown.clear();
    h.launcher.calls.clear();
    FocusOn(h, "Combo1");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_TRUE(h.boxes.shown.empty());
    EXPECT_TRUE(h.launcher.calls.empty());
}

TEST(MainWindowKeys, TextTypedIntoTheModeListIsNotCompletedAndSelectsNoMode)
{
    WindowHarness h;
    h.load();
    FocusOn(h, "Combo1");
    QComboBox *combo = h.combo("Combo1");
    combo->lineEdit()->selectAll();
    // "6" begins the first mode's text, "640 x 480, 32bit color, 60 Hz".
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("6"));
    EXPECT_EQ(combo->currentText(), QStringLiteral("6"));

    // Leaving the list keeps the text as typed; Change then has no mode to apply.
    FocusOn(h, "cmdUndo");
    EXPECT_EQ(combo->currentText(), QStringLiteral("6"));
    h.click("cmdChange");
    EXPECT_TRUE(h.display.changes.empty()) << "a mode the user never picked was applied";
    EXPECT_TRUE(h.boxes.shown.empty());
}

} // namespace

// The buttons and menu commands.
#include "hostlens_settings.h"
#include "window_harness.h"

#include <QApplication>
#include <QMenuBar>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace
{

// Clicks the buttons and menu actions of the Qt window over a harness of fake display, launcher
// and message boxes, and checks what each command leaves behind. A mode command shows a warning,
// switches, then asks whether to keep the result; No, Cancel or a failed switch leaves the earlier
// mode in force. Box answers and switch results are queued before the click, since the boxes take
// them in the order they appear. The two texts here are what those boxes must say.
const std::string Warning = std::string("Your screen settings will change, please hit escape if "
                                        "your system is unable to display the new setting.");
const std::string Keep = std::string("Keep current setting?");

TEST(MainWindowChange, KeepingTheNewModeSelectsItAndLeavesTheStartListAlone)
{
    WindowHarness h;
    h.load();
    h.combo("Combo1")->setCurrentIndex(2);
    h.boxes.answers = {MsgBoxResult::Ok, MsgBoxResult::Yes};
    h.click("cmdChange");
    ASSERT_EQ(h.boxes.shown.size(), 2u);
    EXPECT_EQ(h.boxes.shown[0].text, Warning);
    EXPECT_EQ(h.boxes.shown[1].text, Keep);
    EXPECT_EQ(h.display.current.widthPx, 1280);
    // Entry 2 is the mode 1280 pixels wide; the display and the mode list have to agree on it.
    EXPECT_EQ(h.modes.GetCurrentMode(), 2);
    EXPECT_EQ(h.combo("Combo1")->currentIndex(), 2);
    EXPECT_EQ(h.combo("cmbStartres")->currentIndex(), 1);
}

TEST(MainWindowChange, RefusingOrAFailedSwitchReselectsTheModeInForce)
{
    // The number of boxes shows how far the command got: two when the switch worked and the
    // question followed, one when the switch failed and there was nothing to keep.
    struct Case {
        const char *name;
        std::deque<MsgBoxResult> answers;
        DisplayChangeResult switchResult;
        size_t boxes;
    };
    for (const Case &c :
         {Case{"No", {MsgBoxResult::Ok, MsgBoxResult::No}, DisplayChangeResult::Successful, 2},
          Case{"Cancel",
               {MsgBoxResult::Ok, MsgBoxResult::Cancel},
               DisplayChangeResult::Successful,
               2},
          Case{"refused", {MsgBoxResult::Ok}, DisplayChangeResult::Refused, 1},
          Case{"restart", {MsgBoxResult::Ok}, DisplayChangeResult::RestartNeeded, 1}}) {
        SCOPED_TRACE(c.name);
        WindowHarness h;
        h.load();
        // Entry 0 is not the mode in force, so ending on entry 1 proves a reselection.
        h.combo("Combo1")->setCurrentIndex(0);
        h.boxes.answers = c.answers;
        h.display.changeResults = {c.switchResult};
        h.click("cmdChange");
        EXPECT_EQ(h.boxes.shown.size(), c.boxes);
        EXPECT_EQ(h.display.current.widthPx, 1024) << "back in the mode held in force";
        EXPECT_EQ(h.modes.GetCurrentMode(), 1);
        EXPECT_EQ(h.combo("Combo1")->currentIndex(), 1) << "not the entry the user picked";
    }
}

TEST(MainWindowChange, TheModeAlreadyInForceStillGoesThroughTheWholeSequence)
{
    WindowHarness h;
    h.load();
    h.boxes.answers = {MsgBoxResult::Ok, MsgBoxResult::Yes};
    h.click("cmdChange");
    EXPECT_EQ(h.boxes.shown.size(), 2u);
    // Picking the current mode is no shortcut: the display is still asked to switch once.
    EXPECT_EQ(h.display.changes.size(), 1u);
    EXPECT_EQ(h.combo("Combo1")->currentIndex(), 1);
}

TEST(MainWindowUndo, RestoresTheStartModeAndLeavesTheWorkingListAsItWas)
{
    WindowHarness h;
    h.load();
    h.combo("Combo1")->setCurrentIndex(2);
    // Two answers for Change, then two for Restore, each a warning and a question.
    h.boxes.answers = {MsgBoxResult::Ok, MsgBoxResult::Yes, MsgBoxResult::Ok, MsgBoxResult::Yes};
    h.click("cmdChange");
    ASSERT_EQ(h.modes.GetCurrentMode(), 2);
    h.click("cmdUndo");
    EXPECT_EQ(h.display.current.widthPx, 1024);
    EXPECT_EQ(h.modes.GetCurrentMode(), 1);
    // The start mode is in force again as entry 1, while this list still shows the earlier pick.
    EXPECT_EQ(h.combo("Combo1")->currentIndex(), 2) << "Restore does not reselect the working list";
    EXPECT_EQ(h.boxes.shown.size(), 4u);
}

TEST(MainWindowChange, WithNoModeInForceAtStartBothCommandsDoNothing)
{
    WindowHarness h;
    // Matches no entry of the lists, so neither has a selection to apply.
    h.display.current = {1, 1, 1, 1};
    h.load();
    // Loading shows boxes of its own when the mode is not found; they must not count against the
    // commands.
    h.boxes.shown.clear();
    for (int i = 0; i < 3; ++i) {
        h.click("cmdChange");
        h.click("cmdUndo");
    }
    EXPECT_TRUE(h.boxes.shown.empty());
    EXPECT_TRUE(h.display.changes.empty());
    EXPECT_TRUE(h.window->isEnabled());
}

TEST(MainWindowUpdate, LaunchesTheUpdateSiteMinimizedAndSaysSoWhenItCannot)
{
    WindowHarness h;
    h.load();
    h.click("cmdWindowsUpdate");
    const QString line =
        QStringLiteral("Start http://%1/?IE").arg(QLatin1String(hostlens::UpdateHost));
    ASSERT_EQ(h.launcher.calls.size(), 1u);
    // The whole command line is compared, together with the window style it is started in.
    EXPECT_EQ(h.launcher.calls[0],
              (FakeLauncher::Call{line.toStdString(), WindowStyle::MinimizedFocus}));
    EXPECT_TRUE(h.boxes.shown.empty());

    // The same window is used again, so a launch that went well must not block the next click.
    h.launcher.failAll = true;
    h.click("cmdWindowsUpdate");
    ASSERT_EQ(h.boxes.shown.size(), 1u);
    // The error names the address, so the user can still open it by hand.
    EXPECT_NE(
        h.boxes.shown[0].text.find(
            QStringLiteral("http://%1/?IE").arg(QLatin1String(hostlens::UpdateHost)).toStdString()),
        std::string::npos);
    EXPECT_EQ(h.boxes.shown[0].style, MsgBoxStyle::Critical);
    EXPECT_TRUE(h.window->isEnabled());
}

TEST(MainWindowAbout, OneDialogWhileItIsOpenAndAFreshOneAfterItClosed)
{
    WindowHarness h;
    frmHostlens &w = h.load();
    QAction *about = w.findChild<QAction *>(QStringLiteral("About"));
    about->trigger();
    about->trigger();
    EXPECT_EQ(h.aboutsMade, 1);
    // A QPointer turns null once its object is deleted, which is how the closing is checked below.
    QPointer<QWidget> first = h.lastAbout;
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->isVisible());
    EXPECT_EQ(first->parentWidget(), nullptr) << "the dialog has no owner";
    first->close();
    // Deferred deletion normally waits for the event loop, which is not running here, so it is
    // carried out by hand.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(first) << "closing unloads it";
    about->trigger();
    EXPECT_EQ(h.aboutsMade, 2);
    // Without an owner no parent would take this dialog down, so the test closes it.
    h.lastAbout->close();
}

TEST(MainWindowExit, ExitUnloadsTheWindowWithoutAskingAndStopsTheTimer)
{
    WindowHarness h;
    frmHostlens &w = h.load();
    // Makes closing delete the window, so the pointers below can tell that Exit really unloaded
    // it.
    w.setAttribute(Qt::WA_DeleteOnClose);
    w.show();
    QPointer<frmHostlens> alive(&w);
    // Watched on its own: the timer has to go with the window, or it could tick into a form that
    // is gone.
    QPointer<QTimer> timer(w.timer("Timer1"));
    h.window.release(); // the window deletes itself on close
    alive->findChild<QAction *>(QStringLiteral("Exit"))->trigger();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(alive);
    EXPECT_FALSE(timer);
    EXPECT_TRUE(h.boxes.shown.empty());
}

TEST(MainWindowButtons, AnyClicksInAnyOrderNeverEndTheProgramOrLoseTheWindow)
{
    WindowHarness h;
    frmHostlens &w = h.load();
    w.show();
    const char *buttons[] = {"cmdChange", "cmdUndo", "cmdWindowsUpdate"};
    for (int i = 0; i < 60; ++i) {
        // Replaced each round, so answers left over from a command that showed fewer boxes do not
        // reach the next one.
        h.boxes.answers = {MsgBoxResult::Ok, (i % 3 == 0) ? MsgBoxResult::Yes : MsgBoxResult::No};
        h.display.changeResults = {(i % 5 == 0) ? DisplayChangeResult::Refused
                                                : DisplayChangeResult::Successful};
        // The update button comes up at i = 2, 5, 8 and so on, both even and odd, so its launch is
        // tried working and failing.
        h.launcher.failAll = i % 2;
        // Every seventh round types text instead of picking; otherwise i % 4 - 1 runs through -1,
        // 0, 1 and 2, which is no selection and each of the three entries.
        if (i % 7 == 0)
            h.combo("Combo1")->setEditText(QStringLiteral("edited"));
        else
            h.combo("Combo1")->setCurrentIndex(i % 4 - 1);
        h.click(buttons[i % 3]);
        ASSERT_TRUE(w.isVisible());
        // Whatever the round did, the list is on one of its three entries or on none.
        const int sel = h.combo("Combo1")->currentIndex();
        ASSERT_GE(sel, -1);
        ASSERT_LT(sel, 3);
    }
}

} // namespace

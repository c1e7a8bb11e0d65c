// The once-a-second tick and the drive-letter keys.
#include "window_harness.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>

namespace
{

// Sends one typed character to the widget that has the focus, as the keyboard would.
void Type(frmHostlens &w, QChar c, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    // Asks the window for its own focus widget, not the application, so this also works while the
    // window is neither shown nor active. Without one, the key goes to the window itself.
    QWidget *target = w.focusWidget() ? w.focusWidget() : &w;
    // The key code is 0, so the handler can recognise the character only by the event's text. That
    // lets characters with no key of their own be sent the same way.
    QKeyEvent press(QEvent::KeyPress, 0, mods, QString(c));
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, 0, mods, QString(c));
    QApplication::sendEvent(target, &release);
}

// Changes nearly every source after the load and then ticks once: the fields that follow the tick
// must show the new values and the rest must keep the old ones.
TEST(MainWindowTick, RefreshesFreeMemoryDateTimeAndDriveButNothingElse)
{
    WindowHarness h;
    h.load();
    // The sources count bytes and the fields show kilobytes, so 200 * 1024 appears as "200".
    h.system.memory.bytesAvailPhys = 200 * 1024;
    h.system.memory.bytesAvailVirtual = 500 * 1024;
    h.system.memory.bytesTotalPhys = 999 * 1024; // totals are not re-read by the tick
    h.system.computer = std::string("RENAMED");
    h.drives.drives['C'].available = {uint64_t(512) * 1024};
    h.clock.now = {2026, 12, 23, 0, 0, 1}; // just after midnight
    // Forgets the calls made by the load, so the counts below belong to the tick alone.
    h.drives.calls.clear();

    h.tick();
    EXPECT_EQ(h.text("lblFreemem"), QStringLiteral("200"));
    EXPECT_EQ(h.text("lblFreevirmem"), QStringLiteral("500"));
    EXPECT_EQ(h.text("lblFree"), QStringLiteral("512 KB"));
    EXPECT_EQ(h.text("lblDate"), QStringLiteral("12/23/26"));
    // Hour 0 is written as 12 on the twelve-hour clock.
    EXPECT_TRUE(h.text("lblTime").startsWith(QStringLiteral("12:00:01")));
    // Load-time figures stay.
    EXPECT_EQ(h.text("lblUsedmem"), QStringLiteral("500"));
    // Still 4000 - 1000 from the load; worked out again with the new free figure of 500 it would
    // be 3500.
    EXPECT_EQ(h.text("lblUsedvirmem"), QStringLiteral("3000"));
    EXPECT_EQ(h.text("lblTotmem"), QStringLiteral("800"));
    EXPECT_EQ(h.text("lblCompname"), QStringLiteral("HOSTLENS-PC"));
    // The report is done afresh: a new file-system object each tick.
    EXPECT_EQ(std::count(h.drives.calls.begin(), h.drives.calls.end(), "CreateFileSystemObject"),
              1);
    // The file-system object and what was obtained from it are released by the end of the tick;
    // otherwise one set would pile up each second.
    EXPECT_EQ(h.drives.liveObjects, 0);
    // The tick reads only the free figures, not a whole new snapshot.
    EXPECT_EQ(h.system.calls.memoryStatus, 1);
}

// The snapshot is created by whichever comes first, the tick or the load handler, and then shared.
// The count of version queries shows it: one after the tick, and still one after the load.
TEST(MainWindowTick, ATickBeforeTheLoadHandlerCreatesTheSnapshotItself)
{
    WindowHarness h;
    h.make();
    h.tick();
    EXPECT_EQ(h.text("lblFreemem"), QStringLiteral("300"));
    EXPECT_EQ(h.text("lblDrive"), QStringLiteral("Hard Disk"));
    EXPECT_EQ(h.system.calls.osVersion, 1);
    h.window->Form_Load();
    EXPECT_EQ(h.system.calls.osVersion, 1) << "the load handler uses the tick's snapshot";
}

TEST(MainWindowTick, TheRealTimerTicksOnItsOwn)
{
    WindowHarness h;
    h.load();
    h.system.memory.bytesAvailPhys = 123 * 1024;
    // Polls while events are being processed, so the timer can fire. Five seconds leave ample room
    // for an interval of one second on a slow machine.
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return h.text("lblFreemem") == QStringLiteral("123"); }, 5000));
}

TEST(MainWindowKeys, LettersPickTheDriveAtOnceWhateverTheirCase)
{
    WindowHarness h;
    h.drives.drives['D'] = {
        DriveTypeCode::CdRom, 77, {uint64_t(2048)}, {uint64_t(4096)}, "/media/cdrom on /dev/sr0"};
    frmHostlens &w = h.load();
    for (QChar c : {QChar('d'), QChar('D')}) {
        // Back to "C" before each pass, or the second pass would find the "D" of the first and
        // prove nothing.
        h.get<QLineEdit>("txtDrvlt")->setText(QStringLiteral("C"));
        Type(w, c);
        // The fields are read only after settling, since the report may arrive later than the key
        // press.
        h.settle();
        EXPECT_EQ(h.get<QLineEdit>("txtDrvlt")->text(), QStringLiteral("D"));
        EXPECT_EQ(h.text("lblDrive"), QStringLiteral("CD-ROM"));
        EXPECT_EQ(h.text("lblSN"), QStringLiteral("77"));
        EXPECT_EQ(h.text("lblTot"), QStringLiteral("4 KB"));
        EXPECT_EQ(h.get("lblTot")->toolTip(), QStringLiteral("/media/cdrom on /dev/sr0"));
    }
    // A letter with no drive: the failure texts, and every tick repeats them.
    Type(w, QChar('q'));
    h.settle();
    EXPECT_EQ(h.get<QLineEdit>("txtDrvlt")->text(), QStringLiteral("Q"));
    EXPECT_EQ(h.text("lblDrive"), QStringLiteral("not found"));
    // Empty, so the size of the previous drive does not linger beside "not found".
    EXPECT_EQ(h.text("lblTot"), QString());
    // The tick asks for the letter in the box again. It neither falls back to C nor clears the
    // letter.
    h.tick();
    EXPECT_EQ(h.get<QLineEdit>("txtDrvlt")->text(), QStringLiteral("Q"));
    EXPECT_EQ(h.text("lblDrive"), QStringLiteral("not found"));
}

TEST(MainWindowKeys, EveryOtherCharacterLeavesTheDriveAlone)
{
    WindowHarness h;
    frmHostlens &w = h.load();
    const QString before = h.text("lblFree");
    // 64 and 91 stand just outside A to Z, 96 and 123 just outside a to z, so a range check that
    // is off by one fails here. 1, 17 and 26 are the control characters of Ctrl with A, Q and Z;
    // 241 and 0xE9 are accented letters, which name no drive.
    for (int code : std::initializer_list<int>{'0', '9', '.', '[', '`', '{', ' ', '\r', 1, 17, 26,
                                               64, 91, 96, 123, 241, 0xE9}) {
        SCOPED_TRACE(code);
        // Cleared for each character, so that a report is blamed on the code that caused it.
        h.drives.calls.clear();
        Type(w, QChar(code));
        EXPECT_EQ(h.get<QLineEdit>("txtDrvlt")->text(), QStringLiteral("C"));
        EXPECT_TRUE(h.drives.calls.empty()) << "no report for a non-letter";
    }
    // Letters held with Alt or Meta are command keys, not typed characters.
    for (auto mods : {Qt::AltModifier, Qt::MetaModifier}) {
        Type(w, QChar('d'), mods);
        EXPECT_EQ(h.get<QLineEdit>("txtDrvlt")->text(), QStringLiteral("C"));
    }
    EXPECT_EQ(h.text("lblFree"), before);
}

// A letter goes two ways at once: it picks the drive and it is also entered in the list's text.
// The altered text no longer stands for a mode, so Change has nothing to work on.
TEST(MainWindowKeys, ALetterTypedInTheModeListAlsoGoesIntoItsTextAndUnselectsIt)
{
    WindowHarness h;
    frmHostlens &w = h.load();
    w.show();
    QApplication::setActiveWindow(&w);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    h.combo("Combo1")->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return h.combo("Combo1")->hasFocus(); }));
    // Puts the cursor behind the text, so that the "x" is added at the end and does not replace a
    // selection.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_End);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("x"));
    EXPECT_EQ(h.get<QLineEdit>("txtDrvlt")->text(), QStringLiteral("X"));
    EXPECT_TRUE(h.combo("Combo1")->currentText().endsWith(QLatin1Char('x')));
    // Change now has no selected entry: nothing is applied and no box is shown.
    h.click("cmdChange");
    EXPECT_TRUE(h.boxes.shown.empty());
    EXPECT_TRUE(h.display.changes.empty());
}

TEST(MainWindowKeys, CtrlQClosesTheWindowAndIsNoDriveLetter)
{
    WindowHarness h;
    frmHostlens &w = h.load();
    w.show();
    QApplication::setActiveWindow(&w);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    // With Ctrl held, the key has to reach the Exit shortcut and must not be taken as the letter
    // Q; the box still showing "C" proves the second part.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Q, Qt::ControlModifier);
    EXPECT_EQ(h.get<QLineEdit>("txtDrvlt")->text(), QStringLiteral("C"));
    EXPECT_FALSE(w.isVisible());
}

} // namespace

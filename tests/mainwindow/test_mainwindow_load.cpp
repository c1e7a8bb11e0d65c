// The load handler: what every field shows once the window has loaded.
#include "window_harness.h"

#include <gtest/gtest.h>

namespace
{

// The expected texts come from the harness's default facts, which other tests change one at a
// time.
TEST(MainWindowLoad, FillsEveryFieldFromTheSnapshotTheDirectoriesAndTheClock)
{
    WindowHarness h;
    h.load();
    // The name table's "Windows XP " keeps its blank: two blanks before the slash.
    EXPECT_EQ(h.text("lblWinnam"), QStringLiteral("Windows XP  / 5.1 (Build 2600)"));
    EXPECT_EQ(h.text("lblCompname"), QStringLiteral("HOSTLENS-PC"));
    EXPECT_EQ(h.text("lblWindir"), QStringLiteral("C:\\WINDOWS"));
    EXPECT_EQ(h.text("lblSysdir"), QStringLiteral("C:\\WINDOWS\\system32"));
    EXPECT_EQ(h.text("lblVerie"), QStringLiteral("Internet Explorer 6.0.2900"));
    EXPECT_EQ(h.text("lblTotmem"), QStringLiteral("800"));
    EXPECT_EQ(h.text("lblFreemem"), QStringLiteral("300"));
    EXPECT_EQ(h.text("lblUsedmem"), QStringLiteral("500"));
    EXPECT_EQ(h.text("lblTotvirmem"), QStringLiteral("4000"));
    EXPECT_EQ(h.text("lblFreevirmem"), QStringLiteral("1000"));
    EXPECT_EQ(h.text("lblUsedvirmem"), QStringLiteral("3000"));
    EXPECT_EQ(h.text("lblDate"), QStringLiteral("12/22/26"));
    // Only the start and the end are compared, so it does not matter which kind of space stands
    // between the seconds and "PM". The hour 13 is shown as 1.
    EXPECT_TRUE(h.text("lblTime").startsWith(QStringLiteral("1:45:10")))
        << h.text("lblTime").toStdString();
    EXPECT_TRUE(h.text("lblTime").endsWith(QStringLiteral("PM")));
    EXPECT_EQ(h.text("lblDrive"), QStringLiteral("Hard Disk"));
    EXPECT_EQ(h.text("lblSN"), QStringLiteral("1234"));
    // Megabytes have two decimals and grouped thousands, unlike the memory fields, which are bare
    // digits that can be read back for the subtraction.
    EXPECT_EQ(h.text("lblFree"), QStringLiteral("10,240.00 MB"));
    EXPECT_EQ(h.text("lblTot"), QStringLiteral("20,480.00 MB"));
    EXPECT_EQ(h.get("lblFree")->toolTip(), QStringLiteral("/ on /dev/vda"));
    // One snapshot for the whole load.
    EXPECT_EQ(h.system.calls.memoryStatus, 1);
    EXPECT_EQ(h.system.calls.osVersion, 1);
}

// Sizes in kilobytes, as the fields show them, with the text expected for the difference. The same
// pair serves physical and virtual memory.
struct UsedCase {
    uint64_t totalKb, freeKb;
    const char *used;
};

TEST(MainWindowLoad, UsedFiguresAreTotalMinusFreeReadBackFromTheFields)
{
    for (const UsedCase &c :
         {UsedCase{800, 300, "500"}, UsedCase{300, 800, "-500"}, UsedCase{0, 0, "0"},
          UsedCase{uint64_t(1) << 37, 1, "137438953471"}}) {
        SCOPED_TRACE(c.used);
        WindowHarness h;
        // Total and free, first physical, then virtual, in bytes.
        h.system.memory = {c.totalKb * 1024, c.freeKb * 1024, c.totalKb * 1024, c.freeKb * 1024};
        h.load();
        EXPECT_EQ(h.text("lblUsedmem"), QLatin1String(c.used));
        EXPECT_EQ(h.text("lblUsedvirmem"), QLatin1String(c.used));
        // A total of nothing is shown as "0", not as a blank field.
        if (c.totalKb == 0) {
            EXPECT_EQ(h.text("lblTotmem"), QStringLiteral("0"));
        }
    }
}

// In German a point groups the thousands and a comma marks the decimals. Both the reading and the
// writing must leave the digits bare: 24680656 - 1209064 = 23471592, with no points in it.
TEST(MainWindowLoad, UsedFigureArithmeticHoldsInALocaleWithOtherSeparators)
{
    const QtRegionalFormat german(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(DifferenceText("24680656", "1209064", german), "23471592");
    EXPECT_EQ(DifferenceText("300", "800", german), "-500");
}

TEST(MainWindowLoad, ListsAreFilledWithTheModeInForceSelectedInBoth)
{
    WindowHarness h;
    h.load();
    for (const char *name : {"cmbStartres", "Combo1"}) {
        SCOPED_TRACE(name);
        QComboBox *c = h.combo(name);
        // The items are read by index next, so a short list has to end the test here.
        ASSERT_EQ(c->count(), 3);
        EXPECT_EQ(c->itemText(0), QStringLiteral("640 x 480, 32bit color, 60 Hz"));
        // The mode in force is the second entry, so a list that merely selects its first entry
        // would fail.
        EXPECT_EQ(c->currentIndex(), 1);
        EXPECT_EQ(c->currentText(), QStringLiteral("1024 x 768, 32bit color, 60 Hz"));
    }
    EXPECT_TRUE(h.boxes.shown.empty());
    EXPECT_EQ(h.modes.GetCurrentMode(), 1);
}

// Each part of a mode counts when it is looked up, the refresh rate included.
TEST(MainWindowLoad, AModeInForceOutsideTheCatalogueShowsTheErrorTwiceAndLeavesBothListsUnselected)
{
    WindowHarness h;
    // Equal to the second catalogue entry but for the rate, 59 instead of 60 Hz, so there is no
    // match and no nearest mode is taken.
    h.display.current = {1024, 768, 32, 59};
    h.load();
    ASSERT_EQ(h.boxes.shown.size(), 2u);
    for (const auto &box : h.boxes.shown) {
        EXPECT_EQ(box.text, "Error: Could not read current settings!");
        EXPECT_EQ(box.style, MsgBoxStyle::Critical);
    }
    for (const char *name : {"cmbStartres", "Combo1"}) {
        EXPECT_EQ(h.combo(name)->count(), 3) << name;
        // The catalogue itself was read, so the lists are full; only the selection is missing. The
        // text is checked too, because an editable list can show text without a selected entry.
        EXPECT_EQ(h.combo(name)->currentIndex(), -1) << name;
        EXPECT_EQ(h.combo(name)->currentText(), QString()) << name;
    }
    EXPECT_EQ(h.modes.GetCurrentMode(), -1);
    EXPECT_EQ(h.text("lblCompname"), QStringLiteral("HOSTLENS-PC")) << "loading went on";
}

TEST(MainWindowLoad, AMissingDriveCGivesTheFailureTextsAndEverythingElseIsStillFilled)
{
    WindowHarness h;
    // With no drives at all, the C that the window starts with cannot be found. Only the drive
    // fields may suffer from it.
    h.drives.drives.clear();
    h.load();
    EXPECT_EQ(h.text("lblDrive"), QStringLiteral("not found"));
    EXPECT_EQ(h.text("lblSN"), QString());
    EXPECT_EQ(h.text("lblFree"), QString());
    EXPECT_EQ(h.text("lblTot"), QString());
    EXPECT_EQ(h.text("lblTotmem"), QStringLiteral("800"));
    EXPECT_EQ(h.text("lblCompname"), QStringLiteral("HOSTLENS-PC"));
}

TEST(MainWindowLoad, FailedQueriesGiveTheirDefinedTextsNotAnEmptyWindow)
{
    WindowHarness h;
    // An optional fact without a value stands for a query that failed. The memory figures have no
    // such state and are set to zero instead.
    h.system.version.reset();
    h.system.shell.reset();
    h.system.computer.reset();
    h.system.windowsDir.reset();
    h.system.memory = {};
    h.load();
    // A missing version is shown as zeros after a fallback name. That name has no trailing blank,
    // so one blank stands before the slash here, against two after "Windows XP ".
    EXPECT_EQ(h.text("lblWinnam"), QStringLiteral("Windows Unknown Version / 0.0 (Build 0)"));
    EXPECT_EQ(h.text("lblVerie"), QStringLiteral("Internet Explorer 0.0.0"));
    EXPECT_EQ(h.text("lblCompname"), QString());
    EXPECT_EQ(h.text("lblWindir"), QString());
    EXPECT_EQ(h.text("lblTotmem"), QStringLiteral("0"));
    EXPECT_EQ(h.text("lblUsedmem"), QStringLiteral("0"));
}

// A name given by the host takes the place of the Windows name table, while the version is still
// written in the same form. Two blanks stand before the slash, as with "Windows XP ".
TEST(MainWindowLoad, TheOsNameOfTheHostIsShownWithItsVersion)
{
    WindowHarness h;
    h.system.name = "Debian GNU/Linux 12 (bookworm)";
    h.system.version = OsVersion{6, 1, 0};
    h.load();
    EXPECT_EQ(h.text("lblWinnam"),
              QStringLiteral("Debian GNU/Linux 12 (bookworm)  / 6.1 (Build 0)"));
}

} // namespace

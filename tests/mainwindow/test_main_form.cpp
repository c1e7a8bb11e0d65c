// The main window's handlers over fake controls and services, whatever toolkit draws the window:
// above all, a handler entered again while another waits in a message box.
#include "main_form.h"

#include "fake_about_box.h"
#include "fake_controls.h"
#include "fake_machine.h"
#include "fake_regional_format.h"
#include "fake_window_thread.h"
#include "main_window_layout.h"

#include <gtest/gtest.h>

namespace
{

// Runs the form's handlers directly over fakes for the window, controls and machine, with no
// toolkit involved. The rig builds the form over those fakes; a test sets up machine state or box
// answers, calls a handler, then settles, because figures and launches can still be on their way
// when a handler returns. Handlers are also entered again from inside a message box through the
// boxes' hook, and queries or launches are held back to see what the form shows meanwhile. The
// expected numbers follow from a start of 800 total and 300 free memory on 22.12.2026, with mode 1
// in force.
struct MainFormRig : FakeMachine {
    // Must stand above the references below, which bind into it while the rig is being built.
    FakeWindow window;
    FakeControls controls{layout::MainWindowDesign()};
    // The controls the tests look at, as the view holds them.
    FakeText &lblTotmem = controls.text("lblTotmem"), &lblFreemem = controls.text("lblFreemem"),
             &lblUsedmem = controls.text("lblUsedmem"), &lblDate = controls.text("lblDate"),
             &txtDrvlt = controls.text("txtDrvlt"), &lblDrive = controls.text("lblDrive"),
             &lblSN = controls.text("lblSN"), &lblFree = controls.text("lblFree"),
             &lblTot = controls.text("lblTot");
    FakeCombo &Combo1 = controls.combo("Combo1"), &cmbStartres = controls.combo("cmbStartres");
    FakeButton &cmdChange = controls.button("cmdChange"), &cmdUndo = controls.button("cmdUndo");

    FakeRegionalFormat format;
    FakeAboutBox about;
    FakeWindowThread thread;

    // Comes last because members are built in order of declaration: the form takes what stands
    // above it, and on teardown it goes first, while all of that is still alive.
    MainForm form{MainWindowView::Of(window, controls),
                  MainFormServices{system, platformText, drives, modes, launcher, boxes, format,
                                   clock, about, thread}};

    // Until what the handlers asked of the machine has been shown.
    void settle()
    {
        thread.RunUntil([&] { return !form.Waiting(); });
    }

    // Inside the next box: the machine moves on and the timer ticks.
    void tickInsideTheBoxes()
    {
        // The hook stays set, so each box shown from here on ticks once, not only the first. It
        // captures this rig, which therefore has to outlive the boxes' use of it.
        boxes.onShow = [this](const std::string &, MsgBoxStyle) {
            // One unit of the memory fields, which show kilobytes: 300 free becomes 301 after the
            // first box.
            system.memory.bytesAvailPhys += 1024;
            clock.now.day += 1;
            form.Timer1_Timer();
        };
    }
};

// One fixture object lasts a whole test, so tests that loop over cases build a fresh MainFormRig
// for each case instead.
struct MainFormTest : MainFormRig, ::testing::Test {
};

TEST(MainFormReentry, ATickWhileChangeWaitsInItsBoxesTouchesOnlyTheLiveFieldsAndChangeEndsRight)
{
    struct Case {
        const char *name;
        std::deque<MsgBoxResult> answers;
        int32_t modeInForce;
    };
    // The answers go to the warning first and then to the question whether to keep the mode. Yes
    // leaves entry 2 in force, No brings back entry 1.
    for (const Case &c : {Case{"kept", {MsgBoxResult::Ok, MsgBoxResult::Yes}, 2},
                          Case{"refused", {MsgBoxResult::Ok, MsgBoxResult::No}, 1}}) {
        SCOPED_TRACE(c.name);
        MainFormRig r;
        r.form.Form_Load();
        r.settle();
        r.Combo1.SetListIndex(2);
        r.boxes.answers = c.answers;
        // Set only after loading has settled, so the ticks counted below are those of the change
        // alone.
        r.tickInsideTheBoxes();

        r.form.cmdChange_Click();
        r.settle();
        EXPECT_EQ(r.boxes.shown.size(), 2u);
        EXPECT_EQ(r.modes.GetCurrentMode(), c.modeInForce);
        EXPECT_EQ(r.Combo1.listIndex(), c.modeInForce) << "the list ends on the mode in force";
        EXPECT_EQ(r.cmbStartres.listIndex(), 1) << "the start list is no tick's business";
        // 300 at load, plus one for the warning and one for the question.
        EXPECT_EQ(r.lblFreemem.value, "302") << "one tick in each box";
        EXPECT_EQ(r.lblDate.value, "24.12.2026");
        // 800 - 300 from the load, although free memory now reads 302.
        EXPECT_EQ(r.lblUsedmem.value, "500") << "the tick leaves the load-time figures";
        EXPECT_EQ(r.lblDrive.value, "Hard Disk");
    }
}

TEST_F(MainFormTest, ATickWhileTheLoadHandlersErrorBoxWaitsMakesTheOneSnapshotAndLoadingGoesOn)
{
    display.current = {1024, 768, 32, 59}; // matches no catalogue entry: one box per list
    tickInsideTheBoxes();
    form.Form_Load();
    settle();
    EXPECT_EQ(boxes.shown.size(), 2u);
    EXPECT_EQ(system.calls.osVersion, 1) << "the load handler took the snapshot the tick made";
    // The figures of the snapshot the first tick took, one kilobyte on.
    EXPECT_EQ(lblTotmem.value, "800");
    // The second box's tick moved the machine on to 302, but loading ends by showing its one
    // snapshot, taken at 301; used memory agrees with it, 800 - 301 = 499.
    EXPECT_EQ(lblFreemem.value, "301");
    EXPECT_EQ(lblUsedmem.value, "499");
    EXPECT_EQ(lblDate.value, "24.12.2026") << "the load handler's own date, after both ticks";
    // With no entry matching the mode in force, both lists are left without a selection.
    EXPECT_EQ(Combo1.listIndex(), -1);
    EXPECT_EQ(cmbStartres.listIndex(), -1);
    EXPECT_TRUE(window.keyPreview);
}

TEST_F(MainFormTest, KeyPreviewIsSwitchedOnByTheLoadHandlerAndLettersPickTheDrive)
{
    // Checked before loading, so that the later check proves the load handler switched it on.
    EXPECT_FALSE(window.keyPreview);
    form.Form_Load();
    settle();
    EXPECT_TRUE(window.keyPreview);
    drives.drives['D'] = {
        DriveTypeCode::RamDisk, 77, {uint64_t(2048)}, {uint64_t(4096)}, "/media/cdrom on /dev/sr0"};
    for (int code : {'d', 'D'}) {
        // Put back to another letter each round, or the upper-case key would pass on what the
        // lower-case one left.
        txtDrvlt.value = "C";
        form.Form_KeyPress(code);
        settle();
        EXPECT_EQ(txtDrvlt.value, "D");
        EXPECT_EQ(lblTot.value, "4 KB");
        EXPECT_EQ(lblTot.toolTip, "/media/cdrom on /dev/sr0");
    }
    // The first four are the direct neighbours of A-Z and a-z in ASCII; 1 and 26 are what Ctrl+A
    // and Ctrl+Z give; the rest lie beyond ASCII or below zero. None may change the drive or even
    // query one.
    for (int code : std::initializer_list<int>{'@', '[', '`', '{', 0, 1, 26, 241, 0x4E2D, -1}) {
        drives.calls.clear();
        form.Form_KeyPress(code);
        EXPECT_EQ(txtDrvlt.value, "D") << code;
        EXPECT_TRUE(drives.calls.empty()) << code;
    }
}

// The outcome once the facts come, late or not, is the drive reports' own (DriveReports' tests);
// here, what the fields show while they are on their way.
TEST_F(MainFormTest, ALetterEmptiesTheOtherDrivesFieldsAtOnceAndTheSameDriveKeepsItsOwn)
{
    form.Form_Load();
    settle();
    ASSERT_EQ(lblDrive.value, "Hard Disk");
    drives.drives['D'] = {
        DriveTypeCode::CdRom, 77, {uint64_t(2048)}, {uint64_t(4096)}, "/media/cdrom on /dev/sr0"};

    // Keeps this one query from answering, so the report for D stays under way and the fields can
    // be looked at in between.
    drives.Hold("SerialNumber");
    form.Form_KeyPress('d');
    EXPECT_TRUE(form.Waiting());
    // Figures of the old drive must not stand beside the new letter, so values and tooltips are
    // emptied before the new facts arrive.
    for (const FakeText *field : {&lblDrive, &lblSN, &lblFree, &lblTot}) {
        EXPECT_EQ(field->value, "");
        EXPECT_EQ(field->toolTip, "");
    }
    drives.LetGo();
    settle();
    EXPECT_EQ(lblDrive.value, "CD-ROM");

    // Its next report on its way: the figures of the last stay.
    const std::string serial = lblSN.value, total = lblTot.value;
    drives.Hold("SerialNumber");
    // Both ways to ask for a report again, the tick and the same letter, are tried while the query
    // is held.
    form.Timer1_Timer();
    form.Form_KeyPress('D');
    EXPECT_EQ(lblDrive.value, "CD-ROM");
    EXPECT_EQ(lblSN.value, serial);
    EXPECT_EQ(lblTot.value, total);
    // Lets the held report finish before the rig is torn down.
    drives.LetGo();
    settle();
}

TEST_F(MainFormTest, TheUpdateSitesLaunchHoldsNoHandlerAndItsFailureIsShownWhenItEnds)
{
    launcher.failAll = true;
    launcher.Hold();
    form.cmdWindowsUpdate_Click();
    // The click has returned while the launch is still held, so its failure is not known yet.
    EXPECT_TRUE(boxes.shown.empty());
    form.cmdWindowsUpdate_Click(); // while the first still starts: nothing more
    launcher.LetGo();
    settle();
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].style, MsgBoxStyle::Critical);
    // Two clicks, one launch: the second found the first still starting.
    EXPECT_EQ(launcher.calls.size(), 1u);
}

TEST_F(MainFormTest, ExitUnloadsAboutGoesToTheAboutBoxAndNoSelectionAppliesNothing)
{
    form.Form_Load();
    form.About_Click();
    form.About_Click();
    EXPECT_EQ(about.shows, 2) << "the About box itself keeps to one dialog";
    // Typed text in the list counts as no selection, just as index -1 does for the start list
    // below.
    Combo1.edited = true;
    form.cmdChange_Click();
    cmbStartres.SetListIndex(-1);
    form.cmdUndo_Click();
    EXPECT_TRUE(boxes.shown.empty());
    EXPECT_TRUE(display.changes.empty());
    EXPECT_EQ(window.unloads, 0);
    form.Exit_Click();
    EXPECT_EQ(window.unloads, 1);
}

TEST_F(MainFormTest, EventsReachTheirHandlersByTheLayoutsNamesAndOtherNamesReachNone)
{
    // No load has run here: the tick alone fills the date and the drive fields.
    form.Timer("Timer1");
    settle();
    EXPECT_EQ(lblDate.value, "22.12.2026");
    EXPECT_EQ(lblDrive.value, "Hard Disk");
    form.Menu("About");
    EXPECT_EQ(about.shows, 1);
    form.Click("cmdWindowsUpdate");
    settle();
    EXPECT_EQ(launcher.calls.size(), 1u);
    // Each name goes through all three entry points. The last differs from a real button only in
    // case, so names are matched exactly.
    for (const char *other : {"Label5", "File", "Timer2", "", "cmdwindowsupdate"}) {
        form.Click(other);
        form.Menu(other);
        form.Timer(other);
    }
    settle();
    EXPECT_EQ(launcher.calls.size(), 1u);
    EXPECT_EQ(about.shows, 1);
    EXPECT_EQ(window.unloads, 0);
    form.Menu("Exit");
    EXPECT_EQ(window.unloads, 1);
}

TEST(DifferenceText, ReadsBothTextsByTheRegionalFormatAndWritesPlainDigits)
{
    const FakeRegionalFormat format;
    struct Case {
        const char *total, *free, *difference;
    };
    // Grouping is read but not written (1,000,000 - 1 gives 999999), a larger free figure gives a
    // negative result, an empty text counts as 0 (0 - 7 = -7), and 137438953472 needs more than 32
    // bits.
    for (const Case &c : {Case{"800", "300", "500"}, Case{"300", "800", "-500"},
                          Case{"5", "5", "0"}, Case{"1,000,000", "1", "999999"},
                          Case{"137438953472", "0", "137438953472"}, Case{"", "7", "-7"}}) {
        EXPECT_EQ(DifferenceText(c.total, c.free, format), c.difference)
            << c.total << " - " << c.free;
    }
}

TEST_F(MainFormTest, WhereTheDesktopForbidsSwitchingChangeAndRestoreSayWhyAndKeepTheirSteps)
{
    for (bool allowed : {true, false}) {
        SCOPED_TRACE(allowed ? "allowed" : "forbidden");
        MainFormRig r;
        r.display.allowsChanges = allowed;
        r.display.changeResult = allowed ? DisplayChangeResult::Successful
                                         : DisplayChangeResult::Refused;
        r.form.Form_Load();
        const std::string said = allowed ? "" : NoModeChangesText;
        for (FakeButton *b : {&r.cmdChange, &r.cmdUndo}) {
            EXPECT_EQ(b->toolTip, said);
            EXPECT_EQ(b->description, said);
        }
        if (allowed)
            continue;
        // The warning, then nothing: the switch is refused and the lists stay as they were.
        r.Combo1.SetListIndex(2);
        r.form.cmdChange_Click();
        r.form.cmdUndo_Click();
        // One warning for each command; the question whether to keep the mode follows only a
        // switch that worked.
        EXPECT_EQ(r.boxes.shown.size(), 2u);
        EXPECT_EQ(r.modes.GetCurrentMode(), 1);
        // Entry 2 was picked, so the refused change has moved the list back to the mode in force.
        EXPECT_EQ(r.Combo1.listIndex(), 1);
    }
}

} // namespace

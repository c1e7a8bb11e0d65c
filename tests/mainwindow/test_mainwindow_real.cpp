// The main window over the real adapters of this machine (and the test X server's display):
// every field shows a real fact, none keeps its design text.
#include "composition_linux.h"
#include "fake_message_box.h"
#include "frm_hostlens_qt.h"
#include "x_test_env.h"

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QRegularExpression>
#include <QTest>

#include <gtest/gtest.h>

#include <sys/sysinfo.h>
#include <unistd.h>

namespace
{

// The program's own adapters, with the message boxes recorded instead of shown: a box here
// would block the test.
struct RealHarness {
    // With no test display set, a name that cannot be opened is used, so the tests that need no
    // screen still run. The address of boxes is passed on here, which is why that member is
    // declared before adapters.
    explicit RealHarness(const std::string &display = xtest::Display().value_or(":nonexistent"))
        : adapters({display, &boxes, {}, HOSTLENS_DRIVE_PROBE})
    {
    }
    FakeMessageBox boxes;
    // The order of the members is an order of construction: the boxes, then the adapters that
    // point to them, then the window that uses the adapters. Destruction runs the other way, so
    // nothing outlives what it depends on.
    LinuxComposition adapters;
    frmHostlens window{adapters.mainWindow()};

    QString text(const char *name)
    {
        // The name has to be that of a label in the window, since the result of the search is used
        // unchecked.
        return window.findChild<QLabel *>(QLatin1String(name))->text();
    }
    // Loads the window and waits until the drive report's facts are shown.
    void load()
    {
        window.Form_Load();
        // The drive report arrives after Form_Load has returned, and the events have to be
        // processed for it to be shown. A report that takes over ten seconds is recorded as a
        // failure, but the test goes on and its other checks still run.
        if (!QTest::qWaitFor([&] { return !window.form().Waiting(); }, 10000))
            ADD_FAILURE() << "the drive report never came";
    }
};

// The system's display name, read independently of the program. The quotes round it are optional,
// and the multiline option lets the pattern match at the start of a line within the file. An
// unreadable file or a missing entry gives an empty string, and the caller then skips its
// comparison.
QString OsReleasePrettyName()
{
    QFile f(QStringLiteral("/etc/os-release"));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QString all = QString::fromUtf8(f.readAll());
    const auto m = QRegularExpression(QStringLiteral("^PRETTY_NAME=\"?([^\"\\n]*)\"?$"),
                                      QRegularExpression::MultilineOption)
                       .match(all);
    return m.hasMatch() ? m.captured(1) : QString();
}

TEST(MainWindowOnThisMachine, ShowsTheRealFactsOfTheHost)
{
    RealHarness h;
    h.load();

    const QString pretty = OsReleasePrettyName();
    if (!pretty.isEmpty()) {
        EXPECT_TRUE(h.text("lblWinnam").startsWith(pretty + QStringLiteral("  / ")))
            << h.text("lblWinnam").toStdString();
    }
    // Holds on any host, even where the name could not be compared: the text must end in a numeric
    // version and build.
    EXPECT_TRUE(QRegularExpression(QStringLiteral(" / \\d+\\.\\d+ \\(Build \\d+\\)$"))
                    .match(h.text("lblWinnam"))
                    .hasMatch());

    // The array starts as zeros and the last byte is kept from the call, so the name is terminated
    // even if it is cut.
    char host[256] = {};
    gethostname(host, sizeof host - 1);
    EXPECT_EQ(h.text("lblCompname"), QString::fromUtf8(host));
    // There is no such browser on this system, so the field shows the same zeros as after a failed
    // query.
    EXPECT_EQ(h.text("lblVerie"), QStringLiteral("Internet Explorer 0.0.0"));

    struct sysinfo si {
    };
    ASSERT_EQ(sysinfo(&si), 0);
    // The kernel counts memory in units of mem_unit bytes, so the product is the size in bytes and
    // the division gives kilobytes. The comparison allows 1 KB, since the field holds whole
    // kilobytes.
    const double totalKb = double(si.totalram) * si.mem_unit / 1024.0;
    EXPECT_NEAR(h.text("lblTotmem").toDouble(), totalKb, 1.0);
    // These figures change from moment to moment, so only their form is checked: whole digits
    // without grouping, and a minus sign allowed.
    for (const char *f :
         {"lblFreemem", "lblUsedmem", "lblTotvirmem", "lblFreevirmem", "lblUsedvirmem"})
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^-?\\d+$")).match(h.text(f)).hasMatch())
            << f;
    EXPECT_EQ(h.text("lblUsedmem").toLongLong(),
              h.text("lblTotmem").toLongLong() - h.text("lblFreemem").toLongLong());

    EXPECT_FALSE(h.text("lblWindir").isEmpty());
    EXPECT_FALSE(h.text("lblSysdir").isEmpty());
    EXPECT_NE(h.text("lblDate"), QStringLiteral("Date"));
    EXPECT_NE(h.text("lblTime"), QStringLiteral("Time"));

    // Drive C is the root filesystem: it is found, whatever its type.
    EXPECT_NE(h.text("lblDrive"), QStringLiteral("not found"));
    // The unit depends on the size of the drive, so either one is accepted.
    EXPECT_TRUE(h.text("lblTot").endsWith(QStringLiteral(" MB")) ||
                h.text("lblTot").endsWith(QStringLiteral(" KB")));
    // The tooltip names the place where the drive is mounted, and such a path contains a slash.
    EXPECT_TRUE(h.window.findChild<QLabel *>(QStringLiteral("lblTot"))
                    ->toolTip()
                    .contains(QLatin1Char('/')));
}

// Which modes exist depends on the server, so nothing is compared with fixed values: the two lists
// have to agree with each other, and the selected text has to look like a mode.
TEST(MainWindowOnThisMachine, ListsTheTestServersModesWithTheModeInForceSelected)
{
    if (!xtest::Display())
        GTEST_SKIP() << "no test X server (HOSTLENS_TEST_DISPLAY is not set)";
    RealHarness h;
    h.load();
    auto *working = h.window.findChild<QComboBox *>(QStringLiteral("Combo1"));
    auto *start = h.window.findChild<QComboBox *>(QStringLiteral("cmbStartres"));
    EXPECT_GT(working->count(), 0);
    EXPECT_EQ(working->count(), start->count());
    EXPECT_TRUE(h.boxes.shown.empty());
    // Checked apart from the equality below, as two lists with nothing selected would also agree,
    // both at -1.
    EXPECT_GE(working->currentIndex(), 0);
    EXPECT_EQ(working->currentIndex(), start->currentIndex());
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d+ x \\d+, .*"))
                    .match(working->currentText())
                    .hasMatch());
}

TEST(MainWindowOnThisMachine, WithNoDisplayTheListsAreEmptyAndTheWindowStillLoads)
{
    // Given explicitly, so that this case is tested even when a test display is set.
    RealHarness h(":nonexistent");
    h.load();
    EXPECT_EQ(h.window.findChild<QComboBox *>(QStringLiteral("Combo1"))->count(), 0);
    EXPECT_EQ(h.boxes.shown.size(), 2u) << "the mode in force is not in an empty catalogue";
    // An unrelated field is filled, which shows that the load did not stop at the missing display.
    EXPECT_FALSE(h.text("lblCompname").isEmpty());
}

} // namespace

// The Qt main window (offscreen) reporting on drives of the slow FUSE filesystem through the real
// adapter, its probe and the window's own thread: a letter empties the other drive's fields at
// once, a slow share's figures come later, the same drive keeps its figures between reports,
// and a hung disk's failure texts come once the budget runs out. Mounted as root, in a mount
// namespace of this test's own.
#include "drive_source_linux.h"
#include "fake_about_box.h"
#include "fake_machine.h"
#include "frm_hostlens_qt.h"
#include "regional_format_qt.h"
#include "slow_mount.h"
#include "window_thread_qt.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

namespace
{

using namespace std::chrono_literals;

struct FuseForm : FakeMachine, ::testing::Test {
    void SetUp() override
    {
        // 300 ms: long past the window's wait, well within its budget on a busy machine.
        if (!share.Mount(SlowMount::Kind::Share, "300"))
            GTEST_SKIP() << share.why();
        if (!disk.Mount(SlowMount::Kind::BlockDevice, "hang"))
            GTEST_SKIP() << disk.why();
        shareLetter = LetterAt(share.mountPoint());
        diskLetter = LetterAt(disk.mountPoint());
        ASSERT_TRUE(shareLetter && diskLetter);
        window = std::make_unique<frmHostlens>(MainFormServices{system, platformText, realDrives,
                                                                modes, launcher, boxes, format,
                                                                clock, about, thread});
        window->Form_Load();
    }
    void TearDown() override { window.reset(); }

    QString Text(const char *name) const
    {
        return window->findChild<QLabel *>(QLatin1String(name))->text();
    }
    QStringList DiskFields() const
    {
        return {Text("lblDrive"), Text("lblSN"), Text("lblFree"), Text("lblTot")};
    }
    void Type(char letter) { window->form().Form_KeyPress(letter); }

    static LinuxDriveSource::Options WithProbe()
    {
        LinuxDriveSource::Options o;
        o.probeProgram = HOSTLENS_DRIVE_PROBE;
        return o;
    }

    SlowMount share, disk;
    char shareLetter = 0, diskLetter = 0;
    LinuxDriveSource realDrives{WithProbe()};
    QtWindowThread thread;
    QtRegionalFormat format{QLocale(QLocale::English, QLocale::UnitedStates)};
    FakeAboutBox about;
    std::unique_ptr<frmHostlens> window;
};

TEST_F(FuseForm, ALetterEmptiesTheFieldsAtOnceAndItsDrivesTextsComeWhenItsFactsDo)
{
    ASSERT_TRUE(QTest::qWaitFor([&] { return !Text("lblDrive").isEmpty(); }, 10000));
    ASSERT_FALSE(window->form().Waiting());

    // The share: nothing of C's stands beside its letter, and its own figures come later.
    Type(shareLetter);
    EXPECT_EQ(window->findChild<QLineEdit *>("txtDrvlt")->text(), QString(QChar(shareLetter)));
    EXPECT_EQ(DiskFields(), QStringList({"", "", "", ""}));
    EXPECT_TRUE(window->findChild<QLabel *>("lblDrive")->toolTip().isEmpty());
    EXPECT_TRUE(window->form().Waiting());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !Text("lblDrive").isEmpty(); }, 10000));
    const QStringList shown = DiskFields();
    EXPECT_EQ(shown[0], "Network");
    EXPECT_FALSE(shown[1].isEmpty());
    EXPECT_NE(shown[1], "Unit not ready");
    EXPECT_EQ(shown[2], "3.00 MB");
    EXPECT_EQ(shown[3], "10.00 MB");

    // The ticks' reports on it: its figures stay until the next ones come.
    const auto until = std::chrono::steady_clock::now() + 2500ms;
    while (std::chrono::steady_clock::now() < until) {
        QTest::qWait(20);
        ASSERT_EQ(DiskFields(), shown);
    }

    // The hung disk: emptied at once, its failure texts once the budget runs out.
    Type(diskLetter);
    EXPECT_EQ(DiskFields(), QStringList({"", "", "", ""}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !Text("lblDrive").isEmpty(); }, 10000));
    EXPECT_EQ(DiskFields(), QStringList({"Hard Disk", "Unit not ready", "", ""}));
}

TEST_F(FuseForm, AWindowClosedWhileAReportIsOnItsWayShowsNothingLater)
{
    Type(shareLetter);
    ASSERT_TRUE(window->form().Waiting());
    window.reset();
    QTest::qWait(800); // the share's facts come meanwhile, to nobody
}

} // namespace

int main(int argc, char **argv)
{
    // Mounts of the test's own, before any thread: the threads started later, the drive probe
    // among their children, see them too.
    PrivateMounts();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

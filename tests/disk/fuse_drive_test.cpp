// Drives on the project's slow FUSE filesystem, reported by the adapter with its drive probe:
// one budget per report whatever the filesystem, a stuck drive that costs the next reports
// nothing, and the drive answering again once its filesystem does.
#include "drive_report.h"
#include "drive_source_linux.h"
#include "fake_regional_format.h"
#include "child_process.h"
#include "slow_mount.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace
{

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// The budget is a hard limit that a user meets: the window is held no longer. The slack is for
// a busy machine; what it guards against (a wait per query, or a wait without end) is seconds.
constexpr auto kBudget = 500ms;
constexpr auto kSlack = 400ms;

LinuxDriveSource::Options WithProbe()
{
    LinuxDriveSource::Options o;
    o.probeProgram = HOSTLENS_DRIVE_PROBE;
    return o;
}

struct Timed {
    DiskFields fields;
    Clock::duration held;
};

Timed Report(DriveSource &source, char letter)
{
    Timed t;
    const auto start = Clock::now();
    ReportDrive(source, std::string(1, letter), t.fields, FakeRegionalFormat());
    t.held = Clock::now() - start;
    return t;
}

bool WaitUntilIdle(const LinuxDriveSource &source)
{
    return proc::WaitUntil([&] { return source.PendingQueries() == 0; }, 10s);
}

TEST(FuseDrives, HungFuseDiskHoldsOneReportForItsBudgetAndLaterOnesNotAtAll)
{
    SlowMount disk;
    if (!disk.Mount(SlowMount::Kind::BlockDevice, "hang"))
        GTEST_SKIP() << disk.why();
    const char letter = LetterAt(disk.mountPoint());
    ASSERT_NE(letter, 0);
    LinuxDriveSource source(WithProbe());

    const DiskFields notReady{"Hard Disk", "Unit not ready", "", ""};
    const Timed first = Report(source, letter);
    EXPECT_EQ(first.fields, notReady);
    EXPECT_GE(first.held, kBudget);
    EXPECT_LT(first.held, kBudget + kSlack);

    const Timed again = Report(source, letter);
    EXPECT_EQ(again.fields, notReady);
    EXPECT_LT(again.held, kBudget / 2) << "a drive known to be stuck was waited for again";

    // C is not held up by it.
    const Timed c = Report(source, 'C');
    EXPECT_NE(c.fields.lblSN, "Unit not ready");
    EXPECT_LT(c.held, kBudget + kSlack);

    // Once the filesystem answers, so does the drive.
    disk.SetDelay("0");
    ASSERT_TRUE(WaitUntilIdle(source));
    source.SetReportBudget(10s);
    const Timed back = Report(source, letter);
    EXPECT_EQ(back.fields.lblDrive, "Hard Disk");
    EXPECT_NE(back.fields.lblSN, "Unit not ready");
    EXPECT_EQ(back.fields.lblFree, "3.00 MB");
    EXPECT_EQ(back.fields.lblTot, "10.00 MB");
}

TEST(FuseDrives, ShareAnsweringIn490MsHoldsEachReportWithinTheBudget)
{
    SlowMount share;
    if (!share.Mount(SlowMount::Kind::Share, "490"))
        GTEST_SKIP() << share.why();
    const char letter = LetterAt(share.mountPoint());
    ASSERT_NE(letter, 0);
    LinuxDriveSource source(WithProbe());
    for (int i = 0; i < 3; ++i) {
        const Timed t = Report(source, letter);
        EXPECT_EQ(t.fields.lblDrive, "Network");
        EXPECT_LT(t.held, kBudget + kSlack) << "report " << i;
    }
    // With room to answer, it shows its figures.
    ASSERT_TRUE(WaitUntilIdle(source));
    source.SetReportBudget(10s);
    EXPECT_EQ(Report(source, letter).fields.lblTot, "10.00 MB");
}

} // namespace

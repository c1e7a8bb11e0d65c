// Drives on the project's slow FUSE filesystem, reported as a window reports them, through the
// adapter and its drive probe: a share's late facts shown when they come, a hung disk's failure
// texts once the budget runs out and nothing more asked of it, two slow shares in turn each
// shown as itself, the probe killed while the disk hangs and replaced, each of the probe's answers
// its own query's, and sizes past 64 bits.
#include "child_processes.h"
#include "drive_probe_linux.h"
#include "drive_reports.h"
#include "drive_source_linux.h"
#include "fake_regional_format.h"
#include "fake_window_thread.h"
#include "slow_mount.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <signal.h>
#include <sys/wait.h>

namespace
{

using namespace std::chrono_literals;

LinuxDriveSource::Options WithProbe()
{
    LinuxDriveSource::Options o;
    o.probeProgram = HOSTLENS_DRIVE_PROBE;
    return o;
}

// A window's reports over the real adapter, what they show written down. The budget is the
// program's unless a test gives room for a busy machine.
struct Window {
    explicit Window(DriveReports::Options options = {})
        : reports(
              source, thread,
              [this](const std::string &letter, const DriveFacts &facts) {
                  ApplyDriveFacts(facts, fields, FakeRegionalFormat());
                  shownLetter = letter;
                  ++shown;
              },
              options)
    {
    }
    // Asks for a report; true when it was shown before the call returned.
    bool Report(char letter)
    {
        const int before = shown;
        reports.Report(std::string(1, letter));
        return shown > before;
    }
    bool WaitForShown(int count)
    {
        return thread.RunUntil([&] { return shown >= count; }, 20s);
    }
    // Asks for a report and waits until it is shown.
    bool ReportAndWait(char letter)
    {
        const int before = shown;
        return Report(letter) || WaitForShown(before + 1);
    }
    bool WaitUntilIdle()
    {
        return thread.RunUntil([&] { return reports.Running() == 0; }, 20s);
    }

    LinuxDriveSource source{WithProbe()};
    FakeWindowThread thread;
    DiskFields fields;
    std::string shownLetter;
    int shown = 0;
    DriveReports reports;
};

bool IsSerial(const std::string &text)
{
    return !text.empty() && text.find_first_not_of("-0123456789") == std::string::npos;
}

const DiskFields kHungDisk{"Hard Disk", "Unit not ready", "", ""};

TEST(FuseDrives, HungDiskShowsItsFailureTextsOnceTheBudgetRunsOutAndCostsNothingAfter)
{
    SlowMount disk;
    if (!disk.Mount(SlowMount::Kind::BlockDevice, "hang"))
        GTEST_SKIP() << disk.why();
    const char letter = LetterAt(disk.mountPoint());
    ASSERT_NE(letter, 0);
    Window w;

    EXPECT_FALSE(w.Report(letter)) << "the window waited for a disk that never answers";
    ASSERT_TRUE(w.WaitForShown(1));
    EXPECT_EQ(w.fields, kHungDisk);

    // Known to be stuck: shown at once, and nothing more asked of it.
    EXPECT_TRUE(w.Report(letter));
    EXPECT_EQ(w.fields, kHungDisk);
    EXPECT_EQ(w.reports.Running(), 1);

    // C is not held up by it.
    ASSERT_TRUE(w.ReportAndWait('C'));
    EXPECT_TRUE(IsSerial(w.fields.lblSN)) << w.fields.lblSN;

    // Once the filesystem answers, so does the drive.
    disk.SetDelay("0");
    ASSERT_TRUE(w.WaitUntilIdle());
    ASSERT_TRUE(w.ReportAndWait(letter));
    EXPECT_EQ(w.fields.lblDrive, "Hard Disk");
    EXPECT_TRUE(IsSerial(w.fields.lblSN)) << w.fields.lblSN;
    EXPECT_EQ(w.fields.lblFree, "3.00 MB");
    EXPECT_EQ(w.fields.lblTot, "10.00 MB");
}

// Each share answers after 300 ms: long past the window's wait, well within the budget, however
// busy the machine.
TEST(FuseDrives, TwoSlowSharesShownInTurnEachShowItsOwnFactsWhenTheyCome)
{
    SlowMount first, second;
    if (!first.Mount(SlowMount::Kind::Share, "300") ||
        !second.Mount(SlowMount::Kind::Share, "300", {"--blocks=5120", "--free=256"}))
        GTEST_SKIP() << first.why() << second.why();
    const char a = LetterAt(first.mountPoint()), b = LetterAt(second.mountPoint());
    ASSERT_TRUE(a && b);
    Window w({.budget = 5s});
    const DiskFields ofA{"Network", "", "3.00 MB", "10.00 MB"};
    const DiskFields ofB{"Network", "", "1.00 MB", "20.00 MB"};
    for (int round = 0; round < 2; ++round) {
        for (char letter : {a, b}) {
            SCOPED_TRACE(std::string(1, letter));
            const DiskFields *expected = letter == a ? &ofA : &ofB;
            EXPECT_FALSE(w.Report(letter)) << "the window waited for the share";
            ASSERT_TRUE(w.WaitForShown(w.shown + 1));
            EXPECT_EQ(w.shownLetter, std::string(1, letter));
            EXPECT_EQ(w.fields.lblDrive, expected->lblDrive);
            EXPECT_TRUE(IsSerial(w.fields.lblSN)) << w.fields.lblSN;
            EXPECT_EQ(w.fields.lblFree, expected->lblFree);
            EXPECT_EQ(w.fields.lblTot, expected->lblTot);
        }
    }
    // Asked for one and then the other before the first answers: only the second is shown.
    const int before = w.shown;
    w.Report(a);
    w.Report(b);
    ASSERT_TRUE(w.WaitUntilIdle());
    w.thread.RunReady();
    EXPECT_EQ(w.shown, before + 1);
    EXPECT_EQ(w.shownLetter, std::string(1, b));
}

TEST(FuseDrives, ProbeKilledWhileADiskHangsIsSeenGoneAndReplaced)
{
    SlowMount disk;
    if (!disk.Mount(SlowMount::Kind::BlockDevice, "hang"))
        GTEST_SKIP() << disk.why();
    const char letter = LetterAt(disk.mountPoint());
    ASSERT_NE(letter, 0);
    Window w;
    w.Report(letter);
    ASSERT_TRUE(w.WaitForShown(1));
    EXPECT_EQ(w.fields, kHungDisk);
    const pid_t first = w.source.ProbePid();
    ASSERT_GT(first, 0);

    // Killed as the OOM killer would: its query's thread stays in the kernel, and with it every
    // socket of the probe, so it lingers as a zombie nobody can reap.
    ASSERT_EQ(::kill(first, SIGKILL), 0);
    ASSERT_TRUE(proc::WaitUntil(
        [&] {
            const std::vector<pid_t> zombies = ChildrenNamed("hostlens-drive-", true);
            return std::find(zombies.begin(), zombies.end(), first) != zombies.end() &&
                   ChildrenNamed("hostlens-drive-").empty();
        },
        10s));
    EXPECT_EQ(::waitpid(first, nullptr, WNOHANG), 0) << "the killed probe could be reaped";

    // The program sees it gone by itself: the query that waited on it ends while the disk still
    // hangs, and the next report has a new probe.
    ASSERT_TRUE(w.WaitUntilIdle());
    ASSERT_TRUE(w.ReportAndWait('C'));
    EXPECT_TRUE(IsSerial(w.fields.lblSN)) << w.fields.lblSN;
    EXPECT_NE(w.source.ProbePid(), first);
    EXPECT_GT(w.source.ProbePid(), 0);

    // The disk answers: the killed probe ends at last and is reaped by the next report.
    disk.SetDelay("0");
    ASSERT_TRUE(w.WaitUntilIdle());
    ASSERT_TRUE(proc::WaitUntil(
        [&] {
            w.ReportAndWait('C');
            const std::vector<pid_t> all = ChildrenNamed("hostlens-drive-", true);
            return std::find(all.begin(), all.end(), first) == all.end();
        },
        10s));
}

TEST(FuseDrives, SizesPast64BitsShowTheirTrueFigures)
{
    struct Case {
        std::vector<std::string> size;
        DiskFields fields;
    };
    const Case cases[] = {
        // 2^53 blocks of 4 KiB: 2^65 bytes in all, 2^64 of them free.
        {{"--blocks=9007199254740992", "--free=4503599627370496"},
         {"Network", "", "17,592,186,044,416.00 MB", "35,184,372,088,832.00 MB"}},
        // The largest block count there is.
        {{"--blocks=18446744073709551615", "--free=18446744073709551615"},
         {"Network", "", "72,057,594,037,927,936.00 MB", "72,057,594,037,927,936.00 MB"}},
    };
    for (const Case &c : cases) {
        SlowMount share;
        if (!share.Mount(SlowMount::Kind::Share, "0", c.size))
            GTEST_SKIP() << share.why();
        const char letter = LetterAt(share.mountPoint());
        ASSERT_NE(letter, 0);
        Window w({.wait = 10s, .budget = 20s});
        ASSERT_TRUE(w.ReportAndWait(letter));
        EXPECT_EQ(w.fields.lblDrive, c.fields.lblDrive);
        EXPECT_EQ(w.fields.lblFree, c.fields.lblFree);
        EXPECT_EQ(w.fields.lblTot, c.fields.lblTot);
    }
}

// Each answer of the probe is its own query's: one that comes after its caller left is not taken
// for the next query's, and two queries waited for at once each get their own.
TEST(FuseDrives, EachProbeQueryGetsItsOwnAnswer)
{
    SlowMount early, late;
    if (!early.Mount(SlowMount::Kind::Share, "300", {"--blocks=1000"}) ||
        !late.Mount(SlowMount::Kind::Share, "600", {"--blocks=2000"}))
        GTEST_SKIP() << early.why() << late.why();
    const auto query = [](const SlowMount &m) {
        return VolumeQuery{{m.mountPoint(), -1}, "", "/dev"};
    };
    const auto blocks = [](const std::optional<VolumeAnswer> &a) {
        return a && a->facts ? a->facts->blocks : 0;
    };
    DriveProbe probe(HOSTLENS_DRIVE_PROBE);
    {
        std::optional<DriveProbe::Pending> left = probe.Send(query(early));
        ASSERT_TRUE(left);
        std::optional<VolumeAnswer> none;
        ASSERT_EQ(probe.Receive(*left, none, std::chrono::steady_clock::now() + 10ms),
                  DriveProbe::Outcome::NotYet);
    }
    EXPECT_EQ(blocks(probe.Ask(query(late))), 2000u); // the early one's came first

    std::optional<DriveProbe::Pending> first = probe.Send(query(late));
    std::optional<DriveProbe::Pending> second = probe.Send(query(early));
    ASSERT_TRUE(first && second);
    std::optional<VolumeAnswer> firstAnswer, secondAnswer;
    const auto until = std::chrono::steady_clock::now() + 10s;
    EXPECT_EQ(probe.Receive(*first, firstAnswer, until), DriveProbe::Outcome::Answered);
    EXPECT_EQ(probe.Receive(*second, secondAnswer, until), DriveProbe::Outcome::Answered);
    EXPECT_EQ(blocks(firstAnswer), 2000u);
    EXPECT_EQ(blocks(secondAnswer), 1000u);
}

} // namespace

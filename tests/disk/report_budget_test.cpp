#include "drive_report.h"
#include "drive_source_linux.h"
#include "fake_regional_format.h"
#include "child_process.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace
{

using namespace std::chrono_literals;

// A stand-in for the filesystem queries: answers at once, or hangs like a dead share until let go.
struct Share {
    std::mutex mutex;
    std::condition_variable released;
    bool hang = false;
    int calls = 0;
    int answered = 0;
    std::vector<std::thread::id> threads;

    void Release()
    {
        {
            std::lock_guard lock(mutex);
            hang = false;
        }
        released.notify_all();
    }
    int Calls()
    {
        std::lock_guard lock(mutex);
        return calls;
    }
};

// The program's budget is 500 ms. A share that hangs is given a short one, to keep the test
// quick; one that answers is given a long one, so that a busy machine cannot make it miss: a
// test that lets a hanging share go lengthens the budget before the reports that should answer.
LinuxDriveSource::Options ServerOptions(const std::shared_ptr<Share> &share,
                                        std::chrono::milliseconds budget)
{
    LinuxDriveSource::Options o;
    o.mountInfoPath = HOSTLENS_DISK_FIXTURES "/debian12-server.mountinfo";
    o.sysfsRoot = HOSTLENS_DISK_FIXTURES "/sysfs-server";
    o.reportBudget = budget;
    o.probe = [share](const VolumeRef &) -> std::optional<VolumeFacts> {
        std::unique_lock lock(share->mutex);
        ++share->calls;
        share->threads.push_back(std::this_thread::get_id());
        share->released.wait(lock, [&] { return !share->hang; });
        ++share->answered;
        return VolumeFacts{2 * 1073741824ull, 8 * 1073741824ull, 0xFFFFFFFE};
    };
    return o;
}

DiskFields Report(DriveSource &source, const char *letter)
{
    DiskFields fields{"x", "x", "x", "x"};
    ReportDrive(source, letter, fields, FakeRegionalFormat());
    return fields;
}

bool WaitUntilIdle(const LinuxDriveSource &source)
{
    return proc::WaitUntil([&] { return source.PendingQueries() == 0; }, 10s);
}

const DiskFields kAnswered{"Network", "-2", "2,048.00 MB", "8,192.00 MB"};
const DiskFields kNotReady{"Network", "Unit not ready", "", ""};

TEST(ReportBudget, DeadShareReadsAsNotReadyAndCostsLaterReportsNothing)
{
    auto share = std::make_shared<Share>();
    share->hang = true;
    LinuxDriveSource source(ServerOptions(share, 50ms));

    EXPECT_EQ(Report(source, "F"), kNotReady); // /mnt/backup, an NFS share
    EXPECT_EQ(share->Calls(), 1);              // one query for the whole report
    EXPECT_EQ(source.PendingQueries(), 1);

    // Every tick while it hangs: no second query, and no wait, whatever the budget.
    source.SetReportBudget(10s);
    const auto before = std::chrono::steady_clock::now();
    EXPECT_EQ(Report(source, "F"), kNotReady);
    EXPECT_LT(std::chrono::steady_clock::now() - before, 5s);
    EXPECT_EQ(share->Calls(), 1);

    // Other shares are not held up by this one.
    source.SetReportBudget(50ms);
    EXPECT_EQ(Report(source, "H").lblSN, "Unit not ready"); // its own query hangs too
    EXPECT_EQ(share->Calls(), 2);

    // Once it has answered, the drive is asked again, and answers.
    share->Release();
    ASSERT_TRUE(WaitUntilIdle(source));
    source.SetReportBudget(10s);
    EXPECT_EQ(Report(source, "F"), kAnswered);
    EXPECT_EQ(share->Calls(), 3);
}

// The budget is a hard limit a user meets: the window is held no longer. Its slack is for a
// busy machine; a report that waited per query, or without limit, would be far past it.
TEST(ReportBudget, HangingDriveHoldsTheReportForItsBudgetAtMost)
{
    auto share = std::make_shared<Share>();
    share->hang = true;
    LinuxDriveSource source(ServerOptions(share, 500ms));
    const auto before = std::chrono::steady_clock::now();
    EXPECT_EQ(Report(source, "E"), kNotReady);
    const auto held = std::chrono::steady_clock::now() - before;
    EXPECT_GE(held, 500ms);
    EXPECT_LT(held, 500ms + 400ms);
    share->Release();
    EXPECT_TRUE(WaitUntilIdle(source));
}

TEST(ReportBudget, EveryDriveIsQueriedOnceOffTheCallingThread)
{
    auto share = std::make_shared<Share>();
    LinuxDriveSource source(ServerOptions(share, 10s));
    EXPECT_EQ(Report(source, "E"), kAnswered); // NFS
    EXPECT_EQ(Report(source, "G"), kAnswered); // sshfs
    EXPECT_EQ(Report(source, "H"), kAnswered); // CIFS
    EXPECT_EQ(Report(source, "I"), (DiskFields{"Hard Disk", "-2", "2,048.00 MB", "8,192.00 MB"}));
    EXPECT_EQ(source.PendingQueries(), 0);
    std::lock_guard lock(share->mutex);
    EXPECT_EQ(share->threads.size(), 4u);
    for (std::thread::id id : share->threads)
        EXPECT_NE(id, std::this_thread::get_id());
}

TEST(ReportBudget, QueryOutlivesItsSource)
{
    auto share = std::make_shared<Share>();
    share->hang = true;
    {
        LinuxDriveSource source(ServerOptions(share, 50ms));
        EXPECT_EQ(Report(source, "F"), kNotReady);
    }
    share->Release();
    for (int i = 0; i < 1000; ++i) {
        {
            std::lock_guard lock(share->mutex);
            if (share->answered == 1)
                break;
        }
        std::this_thread::sleep_for(10ms);
    }
    std::this_thread::sleep_for(20ms); // let the worker finish its bookkeeping
    std::lock_guard lock(share->mutex);
    EXPECT_EQ(share->answered, 1);
}

} // namespace

// The Linux adapter under a window's reports, with a stand-in for the filesystem queries that
// answers at once or hangs like a dead share: one query per report, off the window's thread; a
// share that hangs shows its type and reads as not ready, costs later reports nothing, and holds
// no other share up; a query outliving its source.
#include "drive_reports.h"
#include "drive_source_linux.h"
#include "fake_regional_format.h"
#include "fake_window_thread.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace
{

using namespace std::chrono_literals;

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

LinuxDriveSource::Options ServerOptions(const std::shared_ptr<Share> &share)
{
    LinuxDriveSource::Options o;
    o.mountInfoPath = HOSTLENS_DISK_FIXTURES "/debian12-server.mountinfo";
    o.sysfsRoot = HOSTLENS_DISK_FIXTURES "/sysfs-server";
    o.readFacts = [share](const VolumeRef &) -> std::optional<VolumeFacts> {
        std::unique_lock lock(share->mutex);
        ++share->calls;
        share->threads.push_back(std::this_thread::get_id());
        share->released.wait(lock, [&] { return !share->hang; });
        ++share->answered;
        return VolumeFacts{2 * 1073741824ull, 8 * 1073741824ull, 1, 0xFFFFFFFE};
    };
    return o;
}

// A window's reports over the adapter, what they show written down.
struct Window {
    Window(DriveSource &source, DriveReports::Options options)
        : reports(
              source, thread,
              [this](const std::string &, const DriveFacts &facts) {
                  ApplyDriveFacts(facts, fields, FakeRegionalFormat());
                  ++shown;
              },
              options)
    {
    }
    // The fields once the report on `letter` has shown them.
    DiskFields Report(const char *letter)
    {
        const int before = shown;
        fields = {"x", "x", "x", "x"};
        reports.Report(letter);
        thread.RunUntil([&] { return shown > before; });
        return fields;
    }

    FakeWindowThread thread;
    DiskFields fields;
    int shown = 0;
    DriveReports reports;
};

const DiskFields kAnswered{"Network", "-2", "2,048.00 MB", "8,192.00 MB"};
const DiskFields kNotReady{"Network", "Unit not ready", "", ""};

TEST(ReportBudget, DeadShareReadsAsNotReadyAndCostsLaterReportsNothing)
{
    auto share = std::make_shared<Share>();
    share->hang = true;
    LinuxDriveSource source(ServerOptions(share));
    Window window(source, {.wait = 10ms, .budget = 50ms});

    EXPECT_EQ(window.Report("F"), kNotReady); // /mnt/backup, an NFS share
    EXPECT_EQ(share->Calls(), 1);             // one query for the whole report
    EXPECT_EQ(window.reports.Running(), 1);

    // Every tick while it hangs: no second query, and the report shows at once.
    window.fields = {};
    window.reports.Report("F");
    EXPECT_EQ(window.fields, kNotReady);
    EXPECT_EQ(share->Calls(), 1);

    // Other shares are not held up by this one.
    EXPECT_EQ(window.Report("H").lblSN, "Unit not ready"); // its own query hangs too
    EXPECT_EQ(share->Calls(), 2);

    // Once it has answered, the drive is asked again, and answers.
    share->Release();
    ASSERT_TRUE(window.thread.RunUntil([&] { return window.reports.Running() == 0; }));
    EXPECT_EQ(window.Report("F"), kAnswered);
    EXPECT_EQ(share->Calls(), 3);
}

TEST(ReportBudget, EveryDriveIsQueriedOnceOffTheWindowsThread)
{
    auto share = std::make_shared<Share>();
    LinuxDriveSource source(ServerOptions(share));
    Window window(source, {.wait = 10s, .budget = 20s});
    EXPECT_EQ(window.Report("E"), kAnswered); // NFS
    EXPECT_EQ(window.Report("G"), kAnswered); // sshfs
    EXPECT_EQ(window.Report("H"), kAnswered); // CIFS
    EXPECT_EQ(window.Report("I"), (DiskFields{"Hard Disk", "-2", "2,048.00 MB", "8,192.00 MB"}));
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
        LinuxDriveSource source(ServerOptions(share));
        Window window(source, {.wait = 10ms, .budget = 50ms});
        EXPECT_EQ(window.Report("F"), kNotReady);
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

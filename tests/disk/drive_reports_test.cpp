// A window's drive reports over the scripted source, whose calls can be held as a drive that
// stopped answering holds them: facts shown at once or when they come, what came shown when the
// budget runs out, one gathering per drive, a stuck drive costing nothing, and only the letter
// asked last ever shown.
#include "drive_reports.h"
#include "fake_drive_source.h"
#include "fake_regional_format.h"
#include "fake_window_thread.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

namespace
{

using namespace std::chrono_literals;

const FakeRegionalFormat kFormat;
const DiskFields kWhole{"Hard Disk", "1234", "10,240.00 MB", "20,480.00 MB"};
const DiskFields kNotReady{"Hard Disk", "Unit not ready", "", ""};

struct Shown {
    std::string letter;
    DiskFields fields;
    std::thread::id thread;
};

// Reports as a window makes them, what they show written down. Facts that come are given a long
// budget or a short wait where a busy machine must not change the outcome.
struct Rig {
    explicit Rig(DriveReports::Options options)
        : reports(
              source, window,
              [this](const std::string &letter, const DriveFacts &facts) {
                  DiskFields fields;
                  ApplyDriveFacts(facts, fields, kFormat);
                  shown.push_back({letter, fields, std::this_thread::get_id()});
              },
              options)
    {
        source.drives['C'] = {
            DriveTypeCode::Fixed, 1234, {10.0 * (1 << 30)}, {20.0 * (1 << 30)}, "c"};
        source.drives['D'] = source.drives['C'];
    }
    ~Rig() { source.LetGo(); }

    int Gatherings() const
    {
        const std::vector<std::string> calls = source.Calls();
        return static_cast<int>(std::count(calls.begin(), calls.end(), "CreateFileSystemObject"));
    }
    bool WaitUntilIdle()
    {
        return window.RunUntil([&] { return reports.Running() == 0; });
    }

    FakeDriveSource source;
    FakeWindowThread window;
    std::vector<Shown> shown;
    DriveReports reports;
};

TEST(DriveReports, FactsThatComeWithinTheWaitAreShownBeforeTheReportReturns)
{
    Rig r({.wait = 10s, .budget = 20s});
    r.reports.Report("C");
    ASSERT_EQ(r.shown.size(), 1u);
    EXPECT_EQ(r.shown[0].letter, "C");
    EXPECT_EQ(r.shown[0].fields, kWhole);
    EXPECT_EQ(r.shown[0].thread, std::this_thread::get_id());
    EXPECT_FALSE(r.reports.Pending());
}

TEST(DriveReports, FactsThatComeLateAreShownWhenTheyComeAndTheDriveIsGatheredOnce)
{
    Rig r({.wait = 20ms, .budget = 20s});
    r.source.Hold("SerialNumber");
    r.reports.Report("C");
    EXPECT_TRUE(r.shown.empty());
    EXPECT_TRUE(r.reports.Pending());
    // Ticks meanwhile: the report on its way answers for them.
    r.reports.Report("C");
    r.reports.Report("C");
    EXPECT_EQ(r.Gatherings(), 1);

    r.source.LetGo();
    ASSERT_TRUE(r.window.RunUntil([&] { return !r.shown.empty(); }));
    EXPECT_EQ(r.shown.size(), 1u);
    EXPECT_EQ(r.shown[0].fields, kWhole);
    EXPECT_EQ(r.shown[0].thread, std::this_thread::get_id());
    EXPECT_FALSE(r.reports.Pending());
    EXPECT_TRUE(r.WaitUntilIdle());
    EXPECT_EQ(r.source.liveObjects, 0);
}

TEST(DriveReports, WhenTheBudgetRunsOutWhatCameIsShownAndTheStuckDriveCostsNothing)
{
    struct Case {
        const char *held;
        DiskFields shown;
    };
    // What came stands; a size whose read did not come keeps the text it had (here none).
    for (const Case &c :
         {Case{"GetDrive(C:)", {"not found", "", "", ""}}, Case{"SerialNumber", kNotReady},
          Case{"TotalSize", {"Hard Disk", "1234", "10,240.00 MB", ""}}}) {
        SCOPED_TRACE(c.held);
        Rig r({.wait = 20ms, .budget = 100ms});
        r.source.Hold(c.held);
        r.reports.Report("C");
        ASSERT_TRUE(r.window.RunUntil([&] { return !r.shown.empty(); }));
        EXPECT_EQ(r.shown.back().fields, c.shown);

        // While its calls hang, a report on it starts none and shows what they found, at once.
        r.reports.Report("C");
        ASSERT_EQ(r.shown.size(), 2u);
        EXPECT_EQ(r.shown.back().fields, c.shown);
        EXPECT_EQ(r.Gatherings(), 1);
        EXPECT_EQ(r.reports.Running(), 1);

        // Once it answers, the next report shows it whole.
        r.source.LetGo();
        ASSERT_TRUE(r.WaitUntilIdle());
        r.reports.Report("C");
        ASSERT_TRUE(r.window.RunUntil([&] { return r.shown.size() == 3; }));
        EXPECT_EQ(r.shown.back().fields, kWhole);
        EXPECT_EQ(r.Gatherings(), 2);
    }
}

TEST(DriveReports, OnlyTheLetterAskedLastIsShown)
{
    Rig r({.wait = 20ms, .budget = 20s});
    r.source.Hold("GetDrive(D:)");
    r.reports.Report("D");
    EXPECT_TRUE(r.shown.empty());
    // Another letter: D's report is dropped, and C answers.
    r.source.drives['C'].serial = 77;
    r.reports.Report("C");
    ASSERT_TRUE(r.window.RunUntil([&] { return !r.shown.empty(); }));
    EXPECT_EQ(r.shown.back().letter, "C");

    // Back to D while its calls still run: they answer for it, and nothing new starts.
    r.reports.Report("D");
    EXPECT_EQ(r.Gatherings(), 2);
    r.source.LetGo();
    ASSERT_TRUE(r.window.RunUntil([&] { return r.shown.back().letter == "D"; }));
    EXPECT_EQ(r.shown.back().fields, kWhole);

    // D left again before its facts come: they are never shown.
    r.source.Hold("GetDrive(D:)");
    ASSERT_TRUE(r.WaitUntilIdle());
    r.reports.Report("D");
    r.reports.Report("C");
    const size_t before = r.shown.size();
    r.source.LetGo();
    ASSERT_TRUE(r.WaitUntilIdle());
    r.window.RunReady();
    for (size_t i = before; i < r.shown.size(); ++i)
        EXPECT_EQ(r.shown[i].letter, "C");
}

// A source that resolves at once is resolved on the window's thread; facts ready within the wait
// are read there too, and facts that come later on a thread of their own.
TEST(DriveReports, ASourceThatResolvesAtOnceIsAskedOnTheWindowsThreadUntilItsFactsWait)
{
    Rig r({.wait = 20ms, .budget = 20s});
    r.source.resolvesAtOnce = true;
    r.reports.Report("C");
    ASSERT_EQ(r.shown.size(), 1u) << "facts ready at once need no other thread";
    EXPECT_EQ(r.shown[0].fields, kWhole);
    for (std::thread::id id : r.source.threads)
        EXPECT_EQ(id, std::this_thread::get_id());

    r.source.calls.clear();
    r.source.threads.clear();
    r.source.Hold("SerialNumber");
    r.reports.Report("D");
    EXPECT_EQ(r.shown.size(), 1u);
    r.source.LetGo();
    ASSERT_TRUE(r.window.RunUntil([&] { return r.shown.size() == 2; }));
    EXPECT_EQ(r.shown[1].fields, kWhole);
    const std::vector<std::string> calls = r.source.Calls();
    ASSERT_EQ(calls.size(), 10u);
    EXPECT_EQ(calls[4], "DriveType");
    EXPECT_EQ(calls[5], "SerialNumber");
    EXPECT_EQ(r.source.threads[4], std::this_thread::get_id()) << "resolved on the window's thread";
    EXPECT_NE(r.source.threads[5], std::this_thread::get_id()) << "its facts waited for elsewhere";
}

TEST(DriveReports, ReportsGoneBeforeTheirFactsComeShowNothingAndTheirCallsEnd)
{
    FakeDriveSource source;
    source.drives['C'] = {};
    FakeWindowThread window;
    int shown = 0;
    source.Hold("SerialNumber");
    {
        DriveReports reports(source, window,
                             [&](const std::string &, const DriveFacts &) { ++shown; },
                             {.wait = 20ms, .budget = 50ms});
        reports.Report("C");
        EXPECT_EQ(shown, 0);
    }
    source.LetGo();
    EXPECT_TRUE(window.RunUntil([&] { return source.liveObjects == 0 && window.Timers() == 0; }));
    std::this_thread::sleep_for(20ms);
    window.RunReady();
    EXPECT_EQ(shown, 0);
}

} // namespace

// A launch a window asks for, or the box that says why it did not happen, once it has ended.
#include "background_launch.h"
#include "background_work.h"
#include "fake_launcher.h"
#include "fake_message_box.h"
#include "fake_window_thread.h"

#include <gtest/gtest.h>

namespace
{

// Both cases hold the launcher, ask twice under the key "x", then release it and run the window's
// thread until no work waits; only then are boxes and calls compared.
TEST(LaunchOrExplain, SaysWhyNothingStartedOnceTheLaunchHasEndedAndAddsNothingMeanwhile)
{
    struct Case {
        const char *what;
        bool fails;
        // The whole expected list, so a repeated box fails the test just as a missing one does.
        std::vector<FakeMessageBox::Shown> shown;
    };
    for (const Case &c :
         {Case{"started", false, {}},
          Case{"failed", true, {{"No go.\n\ncannot start Start x", MsgBoxStyle::Critical}}}}) {
        SCOPED_TRACE(c.what);
        FakeWindowThread thread;
        FakeLauncher launcher;
        FakeMessageBox boxes;
        BackgroundWork work(thread);
        launcher.failAll = c.fails;
        // Must come before the first request, or that launch could end early and free its key for
        // the second.
        launcher.Hold();
        LaunchOrExplain(work, "x", launcher, boxes, "Start x", WindowStyle::MinimizedFocus,
                        "No go.");
        LaunchOrExplain(work, "x", launcher, boxes, "Start x", WindowStyle::MinimizedFocus,
                        "No go."); // still starting
        EXPECT_TRUE(boxes.shown.empty()) << "the window waits in no launch";
        launcher.LetGo();
        // The fake thread runs handed-over calls only when told to, so the failure box needs this
        // step.
        thread.RunUntil([&] { return !work.Waiting(); });
        EXPECT_EQ(boxes.shown, c.shown);
        // Two requests, one entry: the second found its key busy.
        EXPECT_EQ(launcher.calls,
                  (std::vector<FakeLauncher::Call>{{"Start x", WindowStyle::MinimizedFocus}}));
    }
}

} // namespace

// Work off the window's thread: what follows it runs on the window's thread, at once when the
// work ends within the wait and once it ends otherwise; one piece of work per key; nothing
// handed back after the window's side has gone.
#include "background_work.h"
#include "fake_window_thread.h"

#include "gate.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace
{

using namespace std::chrono_literals;
using Start = BackgroundWork::Start;

using testsupport::Gate;

// Work that answers is given a long wait, so that a busy machine cannot make it miss it; work
// that hangs a short one.
TEST(BackgroundWork, WorkEndingWithinTheWaitIsFollowedAtOnceOnTheWindowsThread)
{
    FakeWindowThread window;
    BackgroundWork work(window, 10s);
    std::thread::id ranOn, followedOn;
    EXPECT_EQ(work.Run(
                  "k", [&] { ranOn = std::this_thread::get_id(); },
                  [&] { followedOn = std::this_thread::get_id(); }),
              Start::Done);
    EXPECT_NE(ranOn, std::this_thread::get_id());
    EXPECT_EQ(followedOn, std::this_thread::get_id());
    EXPECT_EQ(window.Posts(), 0);
}

TEST(BackgroundWork, WorkEndingLateIsFollowedOnTheWindowsThreadWhenItEnds)
{
    FakeWindowThread window;
    BackgroundWork work(window, 20ms);
    auto gate = std::make_shared<Gate>();
    int followed = 0;
    std::thread::id followedOn;
    EXPECT_EQ(work.Run(
                  "k", [gate] { gate->Wait(); },
                  [&] {
                      ++followed;
                      followedOn = std::this_thread::get_id();
                  }),
              Start::Later);
    EXPECT_EQ(followed, 0);
    EXPECT_TRUE(work.Busy("k"));

    // The same key meanwhile starts nothing; another key runs.
    bool other = false;
    EXPECT_EQ(work.Run(
                  "k", [] {}, [&] { other = true; }),
              Start::Busy);
    EXPECT_FALSE(other);
    BackgroundWork patient(window, 10s);
    EXPECT_EQ(patient.Run(
                  "k", [] {}, [&] { other = true; }),
              Start::Done)
        << "keys are each object's own";
    EXPECT_TRUE(other);

    gate->Open();
    EXPECT_TRUE(window.RunUntil([&] { return followed == 1; }));
    EXPECT_EQ(followedOn, std::this_thread::get_id());
    EXPECT_FALSE(work.Busy("k")) << "the key is free once what follows runs";
    EXPECT_NE(work.Run(
                  "k", [] {}, [] {}),
              Start::Busy);
}

TEST(BackgroundWork, WorkThatThrowsIsFollowedAllTheSame)
{
    FakeWindowThread window;
    BackgroundWork work(window, 10s);
    bool followed = false;
    EXPECT_EQ(work.Run(
                  "k", [] { throw std::runtime_error("no"); }, [&] { followed = true; }),
              Start::Done);
    EXPECT_TRUE(followed);
}

TEST(BackgroundWork, NothingIsHandedBackOnceTheWindowsSideHasGone)
{
    FakeWindowThread window;
    auto gate = std::make_shared<Gate>();
    auto ended = std::make_shared<std::atomic<bool>>(false);
    bool followed = false, timed = false;
    {
        BackgroundWork work(window, 20ms);
        EXPECT_EQ(work.Run(
                      "k",
                      [gate, ended] {
                          gate->Wait();
                          *ended = true;
                      },
                      [&] { followed = true; }),
                  Start::Later);
        work.After(1ms, [&] { timed = true; });
    }
    gate->Open();
    ASSERT_TRUE(window.RunUntil([&] { return ended->load() && window.Timers() == 0; }));
    std::this_thread::sleep_for(20ms); // anything handed back after the work's end comes now
    window.RunReady();
    EXPECT_FALSE(followed);
    EXPECT_FALSE(timed);
}

TEST(BackgroundWork, AfterRunsOnTheWindowsThreadOnceItsDelayHasPassed)
{
    FakeWindowThread window;
    BackgroundWork work(window);
    bool timed = false;
    work.After(30ms, [&] { timed = true; });
    EXPECT_EQ(window.RunReady(), 0);
    EXPECT_TRUE(window.RunUntil([&] { return timed; }));
}

} // namespace

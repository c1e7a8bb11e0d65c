// The time-limited gathering: jobs that answer in time, jobs that miss their deadline and stick
// their key until they end, and jobs that outlive the gatherer.
#include "timed_gather.h"

#include "gate.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

namespace
{

using namespace std::chrono_literals;
using Outcome = TimedGather::Outcome;

using testsupport::Gate;

TimedGather::Clock::time_point In(std::chrono::milliseconds ms)
{
    return TimedGather::Clock::now() + ms;
}

bool WaitUntilIdle(const TimedGather &gather)
{
    for (int i = 0; i < 1000 && gather.Pending() > 0; ++i)
        std::this_thread::sleep_for(10ms);
    return gather.Pending() == 0;
}

// Jobs that answer are given a long deadline, so that a busy machine cannot make them miss it;
// jobs that hang a short one, which they miss however fast the machine.
TEST(TimedGather, JobThatAnswersHandsItsResultOverFromAThreadOfItsOwn)
{
    TimedGather gather;
    auto result = std::make_shared<std::optional<std::thread::id>>();
    EXPECT_EQ(gather.Run(
                  "C", [result] { *result = std::this_thread::get_id(); }, In(10s)),
              Outcome::Done);
    ASSERT_TRUE(result->has_value());
    EXPECT_NE(**result, std::this_thread::get_id());
    EXPECT_FALSE(gather.IsStuck("C"));
    EXPECT_TRUE(WaitUntilIdle(gather));
}

TEST(TimedGather, JobPastItsDeadlineSticksItsKeyUntilItEnds)
{
    TimedGather gather;
    auto gate = std::make_shared<Gate>();
    std::atomic<int> started{0};
    auto hanging = [gate, &started] {
        ++started;
        gate->Wait();
    };
    EXPECT_EQ(gather.Run("F", hanging, In(20ms)), Outcome::TimedOut);
    EXPECT_TRUE(gather.IsStuck("F"));
    EXPECT_EQ(gather.Pending(), 1);

    // While it hangs, the key costs nothing: no wait, and no second job.
    const auto before = TimedGather::Clock::now();
    EXPECT_EQ(gather.Run("F", hanging, In(10s)), Outcome::Stuck);
    EXPECT_LT(TimedGather::Clock::now() - before, 5s);
    EXPECT_EQ(started.load(), 1);

    // Other keys are not held up by it.
    EXPECT_EQ(gather.Run(
                  "G", [] {}, In(10s)),
              Outcome::Done);

    // Once it has ended, the key is asked again.
    gate->Open();
    ASSERT_TRUE(WaitUntilIdle(gather));
    EXPECT_FALSE(gather.IsStuck("F"));
    bool asked = false;
    EXPECT_EQ(gather.Run(
                  "F", [&asked] { asked = true; }, In(10s)),
              Outcome::Done);
    EXPECT_TRUE(asked);
}

TEST(TimedGather, JobThatThrowsEndsWithNothingWritten)
{
    TimedGather gather;
    auto result = std::make_shared<std::optional<int>>();
    EXPECT_EQ(gather.Run(
                  "C",
                  [result] {
                      throw std::runtime_error("no answer");
                      *result = 1;
                  },
                  In(10s)),
              Outcome::Done);
    EXPECT_FALSE(result->has_value());
    EXPECT_FALSE(gather.IsStuck("C"));
}

TEST(TimedGather, DeadlineAlreadyPassedStartsNothing)
{
    TimedGather gather;
    bool ran = false;
    EXPECT_EQ(gather.Run(
                  "C", [&ran] { ran = true; }, TimedGather::Clock::now() - 1ms),
              Outcome::NotStarted);
    EXPECT_FALSE(gather.IsStuck("C"));
    EXPECT_TRUE(WaitUntilIdle(gather));
    EXPECT_FALSE(ran);
}

TEST(TimedGather, JobOutlivesTheGatherer)
{
    auto gate = std::make_shared<Gate>();
    auto ended = std::make_shared<std::atomic<bool>>(false);
    {
        TimedGather gather;
        EXPECT_EQ(gather.Run(
                      "F",
                      [gate, ended] {
                          gate->Wait();
                          *ended = true;
                      },
                      In(20ms)),
                  Outcome::TimedOut);
    }
    gate->Open();
    for (int i = 0; i < 1000 && !*ended; ++i)
        std::this_thread::sleep_for(10ms);
    EXPECT_TRUE(*ended);
    std::this_thread::sleep_for(20ms); // let the worker finish its bookkeeping
}

} // namespace

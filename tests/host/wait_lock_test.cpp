// The lock and condition that the work's threads wait on, on this platform's own waits: a wait
// ends at its deadline when nothing comes, and at once when another thread hands over a state.
#include "wait_lock.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{

using namespace std::chrono_literals;
using Clock = WaitCondition::Clock;

TEST(WaitLock, WaitEndsAtItsDeadlineWhenNothingComes)
{
    WaitLock lock;
    WaitCondition condition;
    std::unique_lock held(lock);
    for (const auto wait : {-5ms, 0ms, 30ms}) {
        const auto start = Clock::now();
        EXPECT_FALSE(condition.WaitUntil(held, start + wait, [] { return false; }));
        EXPECT_GE(Clock::now() - start, wait);
        EXPECT_TRUE(held.owns_lock());
    }
}

TEST(WaitLock, StateHandedOverFromAnotherThreadEndsTheWait)
{
    WaitLock lock;
    WaitCondition handed, taken;
    int task = 0, done = 0;
    std::thread worker([&] {
        std::unique_lock held(lock);
        for (int n = 1; n <= 100; ++n) {
            ASSERT_TRUE(handed.WaitFor(held, 10s, [&] { return task == n; }));
            done = n;
            taken.WakeAll();
        }
    });
    {
        std::unique_lock held(lock);
        for (int n = 1; n <= 100; ++n) {
            task = n;
            handed.WakeOne();
            ASSERT_TRUE(taken.WaitUntil(held, Clock::now() + 10s, [&] { return done == n; }));
        }
    }
    worker.join();
    // Held by one thread at a time, and free again once let go.
    ASSERT_TRUE(lock.try_lock());
    std::thread other([&] { EXPECT_FALSE(lock.try_lock()); });
    other.join();
    lock.unlock();
}

} // namespace

#include "side_thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include <pthread.h>
#include <sched.h>

namespace
{

struct Seen {
    std::atomic<int> runs{0};
    cpu_set_t mask{};
};

void Record(Seen &seen)
{
    ++seen.runs;
    pthread_getaffinity_np(pthread_self(), sizeof seen.mask, &seen.mask);
}

cpu_set_t Allowed()
{
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    sched_getaffinity(0, sizeof allowed, &allowed);
    return allowed;
}

TEST(SideThread, RunsItsWorkOnceAwayFromTheCpuThatStartedIt)
{
    Seen seen;
    const cpu_set_t allowed = Allowed();
    {
        posixio::SideThread thread([&] { Record(seen); });
        thread.join();
        EXPECT_EQ(seen.runs, 1);
        if (CPU_COUNT(&allowed) > 1) {
            // Every CPU the caller may use but the one it was on.
            EXPECT_EQ(CPU_COUNT(&seen.mask), CPU_COUNT(&allowed) - 1);
        }
        thread.join(); // a second join, then the destructor's, wait for nothing
    }
    EXPECT_EQ(seen.runs, 1);
}

TEST(SideThread, WithOneCpuIsAPlainThreadAndTheDestructorWaitsForTheWork)
{
    // The caller held to a single CPU: there is no other to start on, so the thread has the
    // caller's one CPU.
    Seen seen;
    std::thread caller([&] {
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(sched_getcpu(), &one);
        ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
        posixio::SideThread thread([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            Record(seen);
        });
    });
    caller.join();
    EXPECT_EQ(seen.runs, 1);
    EXPECT_EQ(CPU_COUNT(&seen.mask), 1);
}

} // namespace

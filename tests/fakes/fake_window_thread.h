#pragma once

#include "window_thread.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <vector>

// The windows' thread of a test without an event loop: calls handed over wait here until the
// test runs them, on its own thread; calls set for later are due after their delay on the real
// clock.
class FakeWindowThread : public WindowThread
{
public:
    using Clock = std::chrono::steady_clock;

    void Post(std::function<void()> call) override
    {
        {
            std::lock_guard lock(m_mutex);
            m_posted.push_back(std::move(call));
            ++m_postCount;
        }
        m_arrived.notify_all();
    }

    void PostAfter(std::chrono::milliseconds delay, std::function<void()> call) override
    {
        std::lock_guard lock(m_mutex);
        m_timers.push_back({Clock::now() + delay, std::move(call)});
    }

    // Runs what has been handed over and the timers that are due, in that order; the number
    // run.
    int RunReady()
    {
        std::vector<std::function<void()>> calls;
        {
            std::lock_guard lock(m_mutex);
            calls.assign(m_posted.begin(), m_posted.end());
            m_posted.clear();
            const auto now = Clock::now();
            for (auto it = m_timers.begin(); it != m_timers.end();) {
                if (it->due <= now) {
                    calls.push_back(std::move(it->call));
                    it = m_timers.erase(it);
                } else {
                    ++it;
                }
            }
        }
        for (auto &call : calls)
            call();
        return static_cast<int>(calls.size());
    }

    // Waits until something is handed over or a timer is due, at most `limit`, then runs what
    // is ready; false when nothing came.
    bool WaitAndRun(std::chrono::milliseconds limit = std::chrono::seconds(10))
    {
        const auto until = Clock::now() + limit;
        {
            std::unique_lock lock(m_mutex);
            for (;;) {
                if (!m_posted.empty())
                    break;
                auto wake = until;
                for (const Timer &t : m_timers)
                    wake = std::min(wake, t.due);
                if (wake <= Clock::now())
                    break;
                m_arrived.wait_until(lock, wake);
                if (Clock::now() >= until)
                    break;
            }
        }
        return RunReady() > 0;
    }

    // Runs what comes until `done` holds, at most `limit`; whether it holds.
    bool RunUntil(const std::function<bool()> &done,
                  std::chrono::milliseconds limit = std::chrono::seconds(10))
    {
        const auto until = Clock::now() + limit;
        RunReady();
        while (!done() && Clock::now() < until)
            WaitAndRun(std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()));
        return done();
    }

    int Posts() const
    {
        std::lock_guard lock(m_mutex);
        return m_postCount;
    }
    int Timers() const
    {
        std::lock_guard lock(m_mutex);
        return static_cast<int>(m_timers.size());
    }

private:
    struct Timer {
        Clock::time_point due;
        std::function<void()> call;
    };
    mutable std::mutex m_mutex;
    std::condition_variable m_arrived;
    std::deque<std::function<void()>> m_posted;
    std::vector<Timer> m_timers;
    int m_postCount = 0;
};

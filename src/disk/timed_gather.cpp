#include "timed_gather.h"

#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>
#include <unordered_set>

struct TimedGather::State {
    mutable std::mutex mutex;
    std::condition_variable ended;
    std::unordered_set<std::string> running; // keys with a job not yet ended
    int pending = 0;
};

TimedGather::TimedGather() : m_state(std::make_shared<State>()) {}

TimedGather::~TimedGather() = default;

TimedGather::Outcome TimedGather::Run(const std::string &key, std::function<void()> job,
                                      Clock::time_point deadline)
{
    const std::shared_ptr<State> state = m_state;
    // Set by the worker under the lock: the caller's wait ends on it, and reads the job's
    // results only once it is set.
    const auto done = std::make_shared<bool>(false);
    std::unique_lock lock(state->mutex);
    if (state->running.count(key))
        return Outcome::Stuck;
    if (Clock::now() >= deadline)
        return Outcome::NotStarted; // a job started now could only miss it and stick its key
    state->running.insert(key);
    ++state->pending;
    try {
        std::thread([state, done, key, job = std::move(job)] {
            try {
                job();
            } catch (...) {
                // A job that fails has nothing to hand over.
            }
            {
                std::lock_guard ending(state->mutex);
                *done = true;
                state->running.erase(key);
                --state->pending;
            }
            state->ended.notify_all();
        }).detach();
    } catch (const std::system_error &) {
        state->running.erase(key);
        --state->pending;
        return Outcome::NotStarted;
    }
    if (!state->ended.wait_until(lock, deadline, [&] { return *done; }))
        return Outcome::TimedOut;
    return Outcome::Done;
}

bool TimedGather::IsStuck(const std::string &key) const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->running.count(key) != 0;
}

int TimedGather::Pending() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->pending;
}

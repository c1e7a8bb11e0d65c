#include "timed_gather.h"

#include "wait_lock.h"

#include <deque>
#include <mutex>
#include <system_error>
#include <thread>
#include <unordered_set>

namespace
{

// A worker that has had nothing to do for this long ends; one that is busy never waits.
constexpr auto kIdleLimit = std::chrono::seconds(10);

} // namespace

struct TimedGather::State {
    struct Task {
        std::string key;
        std::function<void()> job;
        std::function<void()> ended;
        std::shared_ptr<bool> done; // set under the lock when the job has ended
    };

    mutable WaitLock mutex;
    WaitCondition ended;                     // a job ended
    WaitCondition arrived;                   // a task was queued for an idle worker
    std::unordered_set<std::string> running; // keys with a job not yet ended
    std::deque<Task> queue;
    int idle = 0; // workers waiting for a task

    // A worker: runs its first task, then whatever is queued, until it has been idle too long.
    static void Work(const std::shared_ptr<State> &state, Task task)
    {
        for (;;) {
            try {
                task.job();
            } catch (...) {
                // A job that fails has nothing to hand over.
            }
            task.job = nullptr; // what it captured goes now, not with the next task
            {
                std::lock_guard lock(state->mutex);
                *task.done = true;
                state->running.erase(task.key);
                state->ended.WakeAll();
            }
            if (task.ended) {
                try {
                    task.ended();
                } catch (...) {
                }
                task.ended = nullptr;
            }
            std::unique_lock lock(state->mutex);

            ++state->idle;
            const bool got =
                state->arrived.WaitFor(lock, kIdleLimit, [&] { return !state->queue.empty(); });
            --state->idle;
            if (!got)
                return;
            task = std::move(state->queue.front());
            state->queue.pop_front();
        }
    }
};

TimedGather::TimedGather() : m_state(std::make_shared<State>()) {}

TimedGather::~TimedGather() = default;

TimedGather::Outcome TimedGather::Run(const std::string &key, std::function<void()> job,
                                      Clock::time_point deadline, std::function<void()> ended)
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
    State::Task task{key, std::move(job), std::move(ended), done};
    if (state->idle > static_cast<int>(state->queue.size())) {
        state->queue.push_back(std::move(task));
        state->arrived.WakeOne();
    } else {
        try {
            std::thread(&State::Work, state, std::move(task)).detach();
        } catch (const std::system_error &) {
            state->running.erase(key);
            return Outcome::NotStarted;
        }
    }
    if (!state->ended.WaitUntil(lock, deadline, [&] { return *done; }))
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
    return static_cast<int>(m_state->running.size());
}

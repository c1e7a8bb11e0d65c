#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>

// Runs jobs that may end late or never (a filesystem or a device that stopped answering)
// without holding the caller past a deadline. Each job runs on a thread of its own (a worker
// that has ended its last job takes the next, so a report a second starts no thread), and the
// caller waits for it until the deadline and then goes on without it. A job that missed its
// deadline is left to end in the background; until it does, its key is stuck: no second job is
// started for that key and the caller hears so at once, so a drive that hangs costs the later
// reports nothing until it answers again.
//
// A job hands its results over through what it captured; the caller may read them only after
// Done, which orders the job's writes before the caller's reads.
class TimedGather
{
public:
    using Clock = std::chrono::steady_clock;

    enum class Outcome {
        Done,       // the job ended in time (a job that threw ends too, with nothing written)
        TimedOut,   // the job is still running; its key is stuck until it ends
        Stuck,      // an earlier job for the key is still running: nothing was started
        NotStarted, // the deadline had passed, or no thread could be started
    };

    TimedGather();
    // Jobs still running go on without it and end on their own.
    ~TimedGather();
    TimedGather(const TimedGather &) = delete;
    TimedGather &operator=(const TimedGather &) = delete;

    // `ended`, when given, runs on the job's thread once the job has ended and its key is free
    // again, whatever the outcome.
    Outcome Run(const std::string &key, std::function<void()> job, Clock::time_point deadline,
                std::function<void()> ended = {});

    bool IsStuck(const std::string &key) const;
    // Jobs not yet ended, those past their deadline included.
    int Pending() const;

private:
    struct State;
    std::shared_ptr<State> m_state;
};

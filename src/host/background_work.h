#pragma once

#include "timed_gather.h"

#include <chrono>
#include <functional>
#include <memory>
#include <string>

class WindowThread;

// Work a window asks for that may take long or never end (a look-up or a launch on a
// filesystem that stopped answering, a drive's facts): it runs on a thread of its own, the
// window's thread waits for it a short while and then goes on, and what follows the work runs
// on the window's thread once the work has ended. Work of one key runs once at a time.
//
// The window's thread is the one that makes this object and calls it; it must outlive the
// WindowThread adapter's last call. What follows work that ends after this object has gone is
// dropped; the work itself goes on to its end.
class BackgroundWork
{
public:
    static constexpr std::chrono::milliseconds kWait{50};

    enum class Start {
        Done,   // the work ended within the wait; `then` has run
        Later,  // the work goes on; `then` runs on the window's thread once it ends
        Busy,   // work of this key is still running: nothing was started
        Failed, // no thread could be started: nothing ran
    };

    explicit BackgroundWork(WindowThread &ui, std::chrono::milliseconds wait = kWait);
    ~BackgroundWork();
    BackgroundWork(const BackgroundWork &) = delete;
    BackgroundWork &operator=(const BackgroundWork &) = delete;

    // Runs `work` on a thread of its own, then `then` on this thread. A `work` that throws has
    // ended too.
    Start Run(const std::string &key, std::function<void()> work, std::function<void()> then);
    // The same, waiting `wait` instead (a millisecond at least): for work the caller has waited
    // for already.
    Start Run(const std::string &key, std::function<void()> work, std::function<void()> then,
              std::chrono::milliseconds wait);

    // Runs `call` on this thread after `delay`, unless this object has gone by then.
    void After(std::chrono::milliseconds delay, std::function<void()> call);

    bool Busy(const std::string &key) const;
    // Work not yet ended, whether or not anything waits for it.
    int Running() const;
    // Work started that is still to be followed: it runs, or what follows it is on its way.
    bool Waiting() const;

private:
    struct Link;
    WindowThread &m_ui;
    std::chrono::milliseconds m_wait;
    std::shared_ptr<Link> m_link; // shared with the work still running
    TimedGather m_gather;
};

#pragma once

#include <chrono>
#include <functional>

// The windows' own thread, as work that ends on another thread reaches it. A call handed over
// runs there soon, between the windows' events (also while a modal box runs its own loop), in
// the order the calls were handed over; a call can also be set to run there after a delay.
// Calls still waiting when the adapter goes are dropped.
class WindowThread
{
public:
    virtual ~WindowThread() = default;
    // From any thread.
    virtual void Post(std::function<void()> call) = 0;
    // From the windows' thread only.
    virtual void PostAfter(std::chrono::milliseconds delay, std::function<void()> call) = 0;
};

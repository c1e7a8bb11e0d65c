#pragma once

#include <functional>

#include <pthread.h>

namespace posixio
{

// A thread for start-up work that should run beside the thread that starts it, not after it.
//
// Linux puts a new thread on its creator's CPU and moves it to an idle one only at a later
// balancing tick (4 ms at 250 Hz), so until then the two share a CPU and the creator's work is
// held back by as much as the helper's. A side thread starts on another CPU the process may use
// and keeps off its creator's CPU for its short life. With only the one CPU allowed, or where the
// CPU set cannot be given, it is a plain thread.
//
// The work runs exactly once, on the new thread; join() (or the destructor) waits for it.
class SideThread
{
public:
    explicit SideThread(std::function<void()> work);
    ~SideThread();
    SideThread(const SideThread &) = delete;
    SideThread &operator=(const SideThread &) = delete;

    void join();

private:
    static void *run(void *self);

    std::function<void()> m_work;
    pthread_t m_thread{};
    bool m_running = false;
};

} // namespace posixio

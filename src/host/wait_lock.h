#pragma once

#include <chrono>
#include <cstddef>
#include <mutex>

// A lock and a condition to wait on, for threads that hand work to each other (TimedGather's
// workers and their callers). Each platform serves them with its cheapest waits: on Linux the
// C++ library's mutex and condition variable; on Windows the slim reader/writer lock and the
// condition variable of Win32, which Wine serves inside the process, where the C++ library's
// (mingw-w64's POSIX threads) make each wait and wake a round trip to Wine's server.
//
// WaitLock meets the C++ library's Lockable needs (std::lock_guard, std::unique_lock); it is not
// recursive. Their storage is the platform's own, kept here so that neither costs an allocation.
class WaitLock
{
public:
    WaitLock();
    ~WaitLock();
    WaitLock(const WaitLock &) = delete;
    WaitLock &operator=(const WaitLock &) = delete;

    void lock();
    bool try_lock();
    void unlock();

private:
    friend class WaitCondition;
    alignas(std::max_align_t) unsigned char m_storage[64];
};

class WaitCondition
{
public:
    using Clock = std::chrono::steady_clock;

    WaitCondition();
    ~WaitCondition();
    WaitCondition(const WaitCondition &) = delete;
    WaitCondition &operator=(const WaitCondition &) = delete;

    void WakeOne();
    void WakeAll();

    // With `lock` held: lets it go until woken or until `until`, then takes it again. It may
    // also come back for neither, so a caller waits for a state, not for a wake.
    void WaitUntil(std::unique_lock<WaitLock> &lock, Clock::time_point until);

    // Waits until `ready` holds or `until` has passed; says whether `ready` holds.
    template <typename Ready>
    bool WaitUntil(std::unique_lock<WaitLock> &lock, Clock::time_point until, Ready ready)
    {
        while (!ready()) {
            if (Clock::now() >= until)
                return ready();
            WaitUntil(lock, until);
        }
        return true;
    }

    template <typename Ready>
    bool WaitFor(std::unique_lock<WaitLock> &lock, Clock::duration limit, Ready ready)
    {
        return WaitUntil(lock, Clock::now() + limit, ready);
    }

private:
    alignas(std::max_align_t) unsigned char m_storage[64];
};

/*
 * Places a slim reader/writer lock and a Win32 condition variable in the raw storage of the two
 * classes, taking the lock in exclusive mode alone. WaitUntil() turns a steady-clock deadline into
 * milliseconds and sleeps at most once. It doesn't report why it came back, so the predicate
 * overload checks the state and the time again.
 */
#include "wait_lock.h"

#include <windows.h>

#include <new>

namespace
{

template <typename T, typename Storage> T &As(Storage &storage)
{
    static_assert(sizeof(T) <= sizeof(storage) && alignof(T) <= alignof(std::max_align_t));
    return *std::launder(reinterpret_cast<T *>(storage));
}

} // namespace

WaitLock::WaitLock()
{
    InitializeSRWLock(new (m_storage) SRWLOCK);
}

WaitLock::~WaitLock() = default; // a slim lock holds nothing to let go of

void WaitLock::lock()
{
    AcquireSRWLockExclusive(&As<SRWLOCK>(m_storage));
}

bool WaitLock::try_lock()
{
    return TryAcquireSRWLockExclusive(&As<SRWLOCK>(m_storage)) != 0;
}

void WaitLock::unlock()
{
    ReleaseSRWLockExclusive(&As<SRWLOCK>(m_storage));
}

WaitCondition::WaitCondition()
{
    InitializeConditionVariable(new (m_storage) CONDITION_VARIABLE);
}

WaitCondition::~WaitCondition() = default;

void WaitCondition::WakeOne()
{
    WakeConditionVariable(&As<CONDITION_VARIABLE>(m_storage));
}

void WaitCondition::WakeAll()
{
    WakeAllConditionVariable(&As<CONDITION_VARIABLE>(m_storage));
}

void WaitCondition::WaitUntil(std::unique_lock<WaitLock> &lock, Clock::time_point until)
{
    // Rounded up, so 0.3 ms left sleeps for 1 ms; rounding down would give 0 and make the
    // predicate loop spin until the deadline.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - Clock::now()).count();
    // Returns with the lock still held; a negative count cast to DWORD would become a very long
    // sleep.
    if (left <= 0)
        return;
    // INFINITE would never end; a deadline that far off comes back to be waited for again.
    const DWORD ms =
        left < static_cast<long long>(INFINITE) ? static_cast<DWORD>(left) : INFINITE - 1;
    // The final 0 says the lock is held exclusively, matching lock(), and it is taken again that
    // way before the call returns.
    SleepConditionVariableSRW(&As<CONDITION_VARIABLE>(m_storage),
                              &As<SRWLOCK>(lock.mutex()->m_storage), ms, 0);
}

/*
 * Builds the library's mutex and condition variable inside the raw storage of the two classes and
 * reaches them through As(). Each placement new needs its explicit destructor call, since a byte
 * array destroys nothing by itself. A timed wait borrows the lock's mutex while the caller's
 * unique_lock goes on owning it.
 */
#include "wait_lock.h"

#include <condition_variable>
#include <new>

namespace
{

template <typename T, typename Storage> T &As(Storage &storage)
{
    // A type too large or too strictly aligned for the storage stops the build here instead of
    // overrunning it.
    static_assert(sizeof(T) <= sizeof(storage) && alignof(T) <= alignof(std::max_align_t));
    return *std::launder(reinterpret_cast<T *>(storage));
}

} // namespace

WaitLock::WaitLock()
{
    new (m_storage) std::mutex;
}

WaitLock::~WaitLock()
{
    As<std::mutex>(m_storage).~mutex();
}

void WaitLock::lock()
{
    As<std::mutex>(m_storage).lock();
}

bool WaitLock::try_lock()
{
    return As<std::mutex>(m_storage).try_lock();
}

void WaitLock::unlock()
{
    As<std::mutex>(m_storage).unlock();
}

WaitCondition::WaitCondition()
{
    new (m_storage) std::condition_variable;
}

WaitCondition::~WaitCondition()
{
    As<std::condition_variable>(m_storage).~condition_variable();
}

void WaitCondition::WakeOne()
{
    As<std::condition_variable>(m_storage).notify_one();
}

void WaitCondition::WakeAll()
{
    As<std::condition_variable>(m_storage).notify_all();
}

void WaitCondition::WaitUntil(std::unique_lock<WaitLock> &lock, Clock::time_point until)
{
    // The condition variable waits on the library's mutex inside the lock, held by this thread
    // before and after, as `lock` says.
    std::unique_lock<std::mutex> inner(As<std::mutex>(lock.mutex()->m_storage), std::adopt_lock);
    As<std::condition_variable>(m_storage).wait_until(inner, until);
    // Lets go without unlocking; otherwise inner's destructor would release a mutex that the
    // caller's lock still counts as held.
    inner.release();
}

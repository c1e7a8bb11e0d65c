#include "side_thread.h"

#include <utility>

#include <sched.h>

namespace posixio
{

SideThread::SideThread(std::function<void()> work) : m_work(std::move(work))
{
    cpu_set_t others;
    CPU_ZERO(&others);
    const int here = sched_getcpu();
    if (here >= 0 && sched_getaffinity(0, sizeof others, &others) == 0) {
        CPU_CLR(here, &others);
        if (CPU_COUNT(&others) > 0) {
            pthread_attr_t attr;
            if (pthread_attr_init(&attr) == 0) {
                if (pthread_attr_setaffinity_np(&attr, sizeof others, &others) == 0)
                    m_running = pthread_create(&m_thread, &attr, &SideThread::run, this) == 0;
                pthread_attr_destroy(&attr);
            }
        }
    }
    // One CPU, or a set the kernel refuses (a cpuset changed under us): wherever it lands.
    if (!m_running)
        m_running = pthread_create(&m_thread, nullptr, &SideThread::run, this) == 0;
    if (!m_running) {
        // No thread to be had at all: the work is still done, here and now.
        m_work();
    }
}

SideThread::~SideThread()
{
    join();
}

void SideThread::join()
{
    if (m_running) {
        pthread_join(m_thread, nullptr);
        m_running = false;
    }
}

void *SideThread::run(void *self)
{
    static_cast<SideThread *>(self)->m_work();
    return nullptr;
}

} // namespace posixio

// What handing a job to a worker thread and waiting for it costs the Windows build under Wine,
// as each drive report does once a second: TimedGather::Run of an empty job, and the same
// hand-off built once over the C++ library's mutex and condition variable (mingw-w64's
// winpthreads, whose waits and wakes go through Wine's server) and once over Win32's slim
// reader/writer lock and condition variable (which Wine serves in the process). Per hand-off:
// the time it took and the CPU time of this process and of the Wine server; medians of R rounds of
// N, each hand-off P ms after the last (the pause alone is measured too: its cost is in every other
// line).
//   bench_gather_win32 [--handoffs N] [--rounds R] [--pause-ms P]
// Run it as bench_drive_win32 is (see bench_wine_window).
#include "process_cpu_win32.h"
#include "timed_gather.h"

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace
{

using Clock = std::chrono::steady_clock;

unsigned long long RunNanoseconds(const std::string &schedstat)
{
    // Read in one call: the file's size reads as 0, which the C library's streams trust.
    const HANDLE file =
        CreateFileA(schedstat.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                    OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return 0;
    char text[128] = {};
    DWORD got = 0;
    ReadFile(file, text, sizeof text - 1, &got, nullptr);
    CloseHandle(file);
    return std::strtoull(text, nullptr, 10);
}

// The Wine server's time on a CPU, in seconds, read through Wine's Z: drive: the server opens
// the files a program names, so "self" is the server (which runs on one thread).
double ServerCpuSeconds()
{
    return static_cast<double>(RunNanoseconds("Z:\\proc\\self\\schedstat")) / 1e9;
}

// The hand-off of TimedGather, reduced to its waits: the worker waits for a task, the caller
// queues one, wakes the worker and waits until it is done, with a deadline as TimedGather has.
template <typename Lock> class Handoff
{
public:
    Handoff() : m_worker([this] { Work(); }) {}
    ~Handoff()
    {
        {
            typename Lock::Guard guard(m_lock);
            m_stop = true;
            m_lock.WakeWorker();
        }
        m_worker.join();
    }

    void Run()
    {
        typename Lock::Guard guard(m_lock);
        m_task = true;
        m_done = false;
        m_lock.WakeWorker();
        const auto deadline = Clock::now() + std::chrono::seconds(5);
        while (!m_done && Clock::now() < deadline)
            m_lock.WaitCaller(guard, deadline);
    }

private:
    void Work()
    {
        typename Lock::Guard guard(m_lock);
        for (;;) {
            while (!m_task && !m_stop)
                m_lock.WaitWorker(guard, Clock::now() + std::chrono::seconds(10));
            if (m_stop)
                return;
            m_task = false;
            m_done = true;
            m_lock.WakeCaller();
        }
    }

    Lock m_lock;
    bool m_task = false, m_done = false, m_stop = false;
    std::thread m_worker;
};

struct LibraryLock {
    struct Guard {
        explicit Guard(LibraryLock &lock) : lock(lock.mutex) {}
        std::unique_lock<std::mutex> lock;
    };
    std::mutex mutex;
    std::condition_variable worker, caller;
    void WakeWorker() { worker.notify_one(); }
    void WakeCaller() { caller.notify_all(); }
    void WaitWorker(Guard &guard, Clock::time_point until) { worker.wait_until(guard.lock, until); }
    void WaitCaller(Guard &guard, Clock::time_point until) { caller.wait_until(guard.lock, until); }
};

DWORD MillisecondsTo(Clock::time_point until)
{
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - Clock::now()).count();
    return left > 0 ? static_cast<DWORD>(left) : 0;
}

struct SlimLock {
    struct Guard {
        explicit Guard(SlimLock &lock) : lock(lock.srw) { AcquireSRWLockExclusive(&this->lock); }
        ~Guard() { ReleaseSRWLockExclusive(&lock); }
        SRWLOCK &lock;
    };
    SRWLOCK srw = SRWLOCK_INIT;
    CONDITION_VARIABLE worker = CONDITION_VARIABLE_INIT, caller = CONDITION_VARIABLE_INIT;
    void WakeWorker() { WakeConditionVariable(&worker); }
    void WakeCaller() { WakeAllConditionVariable(&caller); }
    void WaitWorker(Guard &, Clock::time_point until)
    {
        SleepConditionVariableSRW(&worker, &srw, MillisecondsTo(until), 0);
    }
    void WaitCaller(Guard &, Clock::time_point until)
    {
        SleepConditionVariableSRW(&caller, &srw, MillisecondsTo(until), 0);
    }
};

struct Cost {
    double wallMicros = 0, cpuMicros = 0, serverMicros = 0;
};

Cost Round(const std::function<void()> &handoff, int handoffs, int pauseMs)
{
    const double cpu0 = ProcessCpuSeconds(), server0 = ServerCpuSeconds();
    Clock::duration busy{};
    for (int i = 0; i < handoffs; ++i) {
        // A pause lets the worker settle into its wait, as it does between two reports.
        if (pauseMs > 0)
            Sleep(static_cast<DWORD>(pauseMs));
        const auto t0 = Clock::now();
        handoff();
        busy += Clock::now() - t0;
    }
    Cost cost;
    cost.wallMicros = std::chrono::duration<double>(busy).count() * 1e6 / handoffs;
    cost.cpuMicros = (ProcessCpuSeconds() - cpu0) * 1e6 / handoffs;
    cost.serverMicros = (ServerCpuSeconds() - server0) * 1e6 / handoffs;
    return cost;
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    int handoffs = 1000, rounds = 5, pauseMs = 1;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--handoffs") && i + 1 < argc)
            handoffs = std::max(1, std::atoi(argv[++i]));
        else if (!std::strcmp(argv[i], "--rounds") && i + 1 < argc)
            rounds = std::max(1, std::atoi(argv[++i]));
        else if (!std::strcmp(argv[i], "--pause-ms") && i + 1 < argc)
            pauseMs = std::max(0, std::atoi(argv[++i]));
    }
    TimedGather gather;
    Handoff<LibraryLock> library;
    Handoff<SlimLock> slim;
    const std::function<void()> runs[] = {
        [&] {
            gather.Run(
                "C", [] {}, Clock::now() + std::chrono::seconds(5));
        },
        [&] { library.Run(); },
        [&] { slim.Run(); },
        [] {},
    };
    const char *labels[] = {"TimedGather::Run", "std::mutex/cv", "SRWLOCK/CV", "(the pause alone)"};
    constexpr int kinds = 4;
    std::vector<double> wall[kinds], cpu[kinds], serverCpu[kinds];
    for (int round = 0; round < rounds; ++round)
        for (int k = 0; k < kinds; ++k) {
            const Cost cost = Round(runs[k], handoffs, pauseMs);
            wall[k].push_back(cost.wallMicros);
            cpu[k].push_back(cost.cpuMicros);
            serverCpu[k].push_back(cost.serverMicros);
        }
    std::printf("%d rounds of %d hand-offs of an empty job, %d ms apart, medians per hand-off:\n",
                rounds, handoffs, pauseMs);
    for (int k = 0; k < kinds; ++k) {
        std::printf("  %-17s %7.1f us taken, %7.1f us CPU in this process, %7.1f us in the Wine "
                    "server\n",
                    labels[k], Median(wall[k]), Median(cpu[k]), Median(serverCpu[k]));
    }
    return 0;
}

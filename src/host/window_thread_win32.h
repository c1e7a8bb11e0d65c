#pragma once

#include "window_thread.h"

#include <windows.h>

#include <deque>
#include <map>
#include <mutex>

// The windows' thread on Windows: the thread that makes the adapter. It owns a message-only
// window there; a posted message wakes it for the calls handed over, and a window timer runs a
// call set for later. Whatever message loop runs on the thread (the program's, or a modal box's
// own) dispatches them. Calls still waiting when the adapter goes are dropped.
class Win32WindowThread : public WindowThread
{
public:
    Win32WindowThread();
    ~Win32WindowThread() override;
    Win32WindowThread(const Win32WindowThread &) = delete;
    Win32WindowThread &operator=(const Win32WindowThread &) = delete;

    void Post(std::function<void()> call) override;
    void PostAfter(std::chrono::milliseconds delay, std::function<void()> call) override;

    HWND window() const { return m_window; }

private:
    static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    void RunPosted();
    void RunTimer(UINT_PTR id);

    HWND m_window = nullptr;
    std::mutex m_mutex; // for the queue and the flag below
    std::deque<std::function<void()>> m_posted;
    bool m_woken = false;                               // a wake-up message is on its way
    std::map<UINT_PTR, std::function<void()>> m_timers; // the windows' thread's own
    UINT_PTR m_nextTimer = 1;
};

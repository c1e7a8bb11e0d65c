/*
 * Runs handed-over calls from a message-only window's procedure. Post queues a call under the
 * mutex and sends a wake-up unless one is pending, and RunPosted then empties the queue. PostAfter
 * keeps its call in a map under the timer's id until RunTimer takes it out.
 */
#include "window_thread_win32.h"

namespace
{

constexpr UINT kWake = WM_APP + 1;
constexpr wchar_t kClassName[] = L"HostlensWindowThread";

} // namespace

Win32WindowThread::Win32WindowThread()
{
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = &Win32WindowThread::Procedure;
    windowClass.hInstance = instance;
    windowClass.lpszClassName = kClassName;
    RegisterClassW(&windowClass); // fails harmlessly when a first adapter registered it
    m_window = CreateWindowExW(0, kClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, instance,
                               nullptr);
    if (m_window)
        SetWindowLongPtrW(m_window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
}

Win32WindowThread::~Win32WindowThread()
{
    if (m_window) {
        SetWindowLongPtrW(m_window, GWLP_USERDATA, 0);
        DestroyWindow(m_window);
    }
}

void Win32WindowThread::Post(std::function<void()> call)
{
    std::lock_guard lock(m_mutex);
    m_posted.push_back(std::move(call));
    // A failed PostMessageW leaves the flag false, so the next Post tries again.
    if (!m_woken && m_window)
        m_woken = PostMessageW(m_window, kWake, 0, 0) != 0;
}

void Win32WindowThread::PostAfter(std::chrono::milliseconds delay, std::function<void()> call)
{
    if (!m_window)
        return;
    const UINT_PTR id = m_nextTimer++;
    // A delay of 0 is raised to USER_TIMER_MINIMUM, 10 ms.
    const auto ms =
        static_cast<UINT>(delay.count() < USER_TIMER_MINIMUM ? USER_TIMER_MINIMUM : delay.count());
    if (SetTimer(m_window, id, ms, nullptr))
        m_timers.emplace(id, std::move(call));
}

void Win32WindowThread::RunPosted()
{
    std::deque<std::function<void()>> calls;
    {
        std::lock_guard lock(m_mutex);
        calls.swap(m_posted);
        // Cleared under the same lock as the swap, so a call posted from now on sends its own
        // wake-up.
        m_woken = false;
    }
    // Run without the lock, since a call may itself Post.
    for (std::function<void()> &call : calls)
        call();
}

void Win32WindowThread::RunTimer(UINT_PTR id)
{
    // A window timer repeats until killed, and the call may run a modal loop that would dispatch
    // it again.
    KillTimer(m_window, id);
    const auto it = m_timers.find(id);
    if (it == m_timers.end())
        return;
    const std::function<void()> call = std::move(it->second);
    m_timers.erase(it);
    call();
}

LRESULT CALLBACK Win32WindowThread::Procedure(HWND window, UINT message, WPARAM wParam,
                                              LPARAM lParam)
{
    auto *self = reinterpret_cast<Win32WindowThread *>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (self && message == kWake) {
        self->RunPosted();
        return 0;
    }
    if (self && message == WM_TIMER) {
        self->RunTimer(static_cast<UINT_PTR>(wParam));
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

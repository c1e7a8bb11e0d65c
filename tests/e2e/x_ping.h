#pragma once

// Round trips into a program's event loop from outside, as a window manager makes them: a
// _NET_WM_PING sent to its window comes back on the root window once the program's user-interface
// thread has handled it. How long that takes is how long a click or a key would wait.
#include <X11/Xlib.h>
#include <poll.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

class XPinger
{
public:
    using Clock = std::chrono::steady_clock;

    XPinger(const std::string &display, unsigned long window) : m_window(window)
    {
        m_display = XOpenDisplay(display.c_str());
        if (!m_display)
            return;
        m_root = DefaultRootWindow(m_display);
        m_protocols = XInternAtom(m_display, "WM_PROTOCOLS", False);
        m_ping = XInternAtom(m_display, "_NET_WM_PING", False);
        // Qt sends the answer to the root window for StructureNotify and SubstructureRedirect.
        XSelectInput(m_display, m_root, StructureNotifyMask);
        XSync(m_display, False);
    }
    ~XPinger()
    {
        if (m_display)
            XCloseDisplay(m_display);
    }
    XPinger(const XPinger &) = delete;
    XPinger &operator=(const XPinger &) = delete;
    explicit operator bool() const { return m_display != nullptr; }

    // The time to the answer, or nothing when none came within `limit`.
    std::optional<Clock::duration> Ping(Clock::duration limit)
    {
        const long serial = ++m_serial;
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = m_window;
        event.xclient.message_type = m_protocols;
        event.xclient.format = 32;
        event.xclient.data.l[0] = static_cast<long>(m_ping);
        event.xclient.data.l[1] = serial;
        event.xclient.data.l[2] = static_cast<long>(m_window);
        const auto sent = Clock::now();
        XSendEvent(m_display, m_window, False, NoEventMask, &event);
        XFlush(m_display);
        while (Clock::now() - sent < limit) {
            while (XPending(m_display)) {
                XEvent reply;
                XNextEvent(m_display, &reply);
                if (reply.type == ClientMessage &&
                    reply.xclient.data.l[0] == static_cast<long>(m_ping) &&
                    reply.xclient.data.l[1] == serial)
                    return Clock::now() - sent;
            }
            pollfd p{ConnectionNumber(m_display), POLLIN, 0};
            ::poll(&p, 1, 5);
        }
        return std::nullopt;
    }

    // Pings one after another, `gap` apart, for `span`: each answer's time. Stops at the first
    // ping that gets no answer within `limit` (the last entry is then that limit).
    std::vector<Clock::duration> Series(Clock::duration span, Clock::duration gap,
                                        Clock::duration limit = std::chrono::seconds(10))
    {
        std::vector<Clock::duration> answers;
        const auto end = Clock::now() + span;
        while (Clock::now() < end) {
            const std::optional<Clock::duration> t = Ping(limit);
            answers.push_back(t.value_or(limit));
            if (!t)
                break;
            std::this_thread::sleep_for(gap);
        }
        return answers;
    }

private:
    Display *m_display = nullptr;
    unsigned long m_window;
    Window m_root = 0;
    Atom m_protocols = 0, m_ping = 0;
    long m_serial = 0;
};

// The slowest of a series of answers; zero for none.
inline XPinger::Clock::duration Slowest(const std::vector<XPinger::Clock::duration> &answers)
{
    return answers.empty() ? XPinger::Clock::duration{}
                           : *std::max_element(answers.begin(), answers.end());
}

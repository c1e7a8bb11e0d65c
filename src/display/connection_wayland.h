#pragma once

// The Wayland adapter's connection: one of the driver's own (never the toolkit's), its own event
// queue and registry, and dispatching that never waits past a deadline. Only the adapter's own
// files include this header.
#include <wayland-client.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace wayland
{

using Clock = std::chrono::steady_clock;

class Connection
{
public:
    struct Global {
        uint32_t name = 0;
        std::string interface;
        uint32_t version = 0;
    };

    // Connects to the compositor socket `socket`, a name in XDG_RUNTIME_DIR or a path (empty:
    // WAYLAND_DISPLAY; without it there is no connection).
    explicit Connection(const std::string &socket);
    ~Connection();
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    // False once the connection failed or the compositor has gone (or ended it for an error).
    bool usable() const;
    bool made() const { return m_display != nullptr; }

    // The globals announced so far; binding one puts the new object on the driver's queue.
    const std::vector<Global> &globals() const { return m_globals; }
    const Global *find(const char *interface) const;
    void *bind(const Global &global, const wl_interface *interface, uint32_t version);
    // Called for each global announced after the first registry reading, and for each removed.
    std::function<void(const Global &)> onGlobalAdded;
    std::function<void(uint32_t name)> onGlobalRemoved;

    // Sends what is queued and dispatches until every event the compositor sent before this call
    // has been handled; false when the deadline passes first or the connection fails. A round
    // trip that timed out stays pending: the next one first waits for it.
    bool roundtrip(Clock::time_point deadline);
    // Whether an earlier round trip has still not come back: the compositor lags or hangs.
    bool lagging() const { return m_syncPending; }
    // Sends what is queued and dispatches until `done()` holds; false when the deadline passes
    // first or the connection fails.
    bool dispatchUntil(const std::function<bool()> &done, Clock::time_point deadline);

private:
    static void global(void *data, wl_registry *registry, uint32_t name, const char *interface,
                       uint32_t version);
    static void globalRemove(void *data, wl_registry *registry, uint32_t name);
    static void syncDone(void *data, wl_callback *callback, uint32_t serial);
    bool flush(Clock::time_point deadline);

    wl_display *m_display = nullptr;
    wl_event_queue *m_queue = nullptr;
    wl_display *m_wrapper = nullptr; // the display as a proxy on our queue
    wl_registry *m_registry = nullptr;
    wl_callback *m_sync = nullptr;
    bool m_syncPending = false;
    bool m_failed = false;
    std::vector<Global> m_globals;
};

} // namespace wayland

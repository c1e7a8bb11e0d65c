/*
 * Holds a Wayland connection with its own event queue and handles its events under deadlines. The
 * constructor only requests the registry; the globals arrive once roundtrip or dispatchUntil
 * dispatches the queue, and the listener callbacks run inside that dispatching, on the calling
 * thread. A failure recorded in m_failed is final: usable() stays false from then on.
 */
#include "connection_wayland.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace wayland
{
namespace
{

// A deadline already past gives 0, so poll only looks and returns. One 90 s away gives 60000, so a
// timeout from poll doesn't prove that the deadline has come.
int millisecondsUntil(Clock::time_point deadline)
{
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return static_cast<int>(std::clamp<long long>(left, 0, 60'000));
}

// Waits for `events` on `fd` until the deadline; 1 ready, 0 timed out, -1 failed.
int waitFor(int fd, short events, Clock::time_point deadline)
{
    while (true) {
        pollfd p{fd, events, 0};
        const int r = poll(&p, 1, millisecondsUntil(deadline));
        // The time left is worked out again after a signal, so interruptions can't stretch the
        // wait.
        if (r < 0 && errno == EINTR)
            continue;
        return r < 0 ? -1 : (r == 0 ? 0 : 1);
    }
}

// The compositor's socket, connected by hand: wl_display_connect would take a WAYLAND_SOCKET
// handed to the process, which belongs to the toolkit's connection, whatever name it is given.
int connectSocket(const std::string &given)
{
    const char *env = std::getenv("WAYLAND_DISPLAY");
    const std::string name = given.empty() ? (env ? env : "") : given;
    if (name.empty())
        return -1; // not a Wayland session
    std::string path = name;
    // A name starting with a slash is used as the path itself; "wayland-0" under "/run/user/1000"
    // becomes "/run/user/1000/wayland-0".
    if (name[0] != '/') {
        const char *dir = std::getenv("XDG_RUNTIME_DIR");
        if (!dir || !*dir)
            return -1;
        path = std::string(dir) + "/" + name;
    }
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    // The path needs room for its closing NUL: with the 108 bytes Linux gives sun_path, 107
    // characters is the longest that fits.
    if (path.size() >= sizeof addr.sun_path)
        return -1;
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    if (::connect(fd, reinterpret_cast<const sockaddr *>(&addr), sizeof addr) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace

Connection::Connection(const std::string &socket)
{
    const int fd = connectSocket(socket);
    if (fd < 0)
        return;
    m_display = wl_display_connect_to_fd(fd); // takes the descriptor, also when it fails
    if (!m_display)
        return;
    m_queue = wl_display_create_queue(m_display);
    m_wrapper = static_cast<wl_display *>(wl_proxy_create_wrapper(m_display));
    if (!m_queue || !m_wrapper) {
        m_failed = true;
        return;
    }
    // The queue is set on the wrapper before the registry is requested, because a new proxy
    // inherits the queue of the one it is made from. Moving the registry afterwards could leave
    // early events on the default queue, which is not dispatched here.
    wl_proxy_set_queue(reinterpret_cast<wl_proxy *>(m_wrapper), m_queue);
    static const wl_registry_listener listener{&Connection::global, &Connection::globalRemove};
    m_registry = wl_display_get_registry(m_wrapper);
    if (m_registry)
        wl_registry_add_listener(m_registry, &listener, this);
    else
        m_failed = true;
}

// Proxies go before their queue, and the queue before the display. Objects obtained through bind
// live on the same queue, so their owner must destroy them before the connection.
Connection::~Connection()
{
    if (!m_display)
        return;
    if (m_sync)
        wl_callback_destroy(m_sync);
    if (m_registry)
        wl_registry_destroy(m_registry);
    if (m_wrapper)
        wl_proxy_wrapper_destroy(m_wrapper);
    if (m_queue)
        wl_event_queue_destroy(m_queue);
    wl_display_disconnect(m_display);
}

bool Connection::usable() const
{
    return m_display && !m_failed && wl_display_get_error(m_display) == 0;
}

// The first match in order of announcement. The pointer leads into m_globals and can dangle as
// soon as dispatching adds or removes a global.
const Connection::Global *Connection::find(const char *interface) const
{
    for (const Global &g : m_globals)
        if (g.interface == interface)
            return &g;
    return nullptr;
}

void *Connection::bind(const Global &global, const wl_interface *interface, uint32_t version)
{
    // Binding above the announced version is a protocol error that ends the connection, hence the
    // lower of the two: asking for 4 where 2 is announced binds 2.
    return wl_registry_bind(m_registry, global.name, interface, std::min(version, global.version));
}

void Connection::global(void *data, wl_registry *, uint32_t name, const char *interface,
                        uint32_t version)
{
    auto *self = static_cast<Connection *>(data);
    self->m_globals.push_back({name, interface, version});
    if (self->onGlobalAdded)
        self->onGlobalAdded(self->m_globals.back());
}

void Connection::globalRemove(void *data, wl_registry *, uint32_t name)
{
    auto *self = static_cast<Connection *>(data);
    // The entry is dropped before the callback runs, so find() no longer returns it there.
    std::erase_if(self->m_globals, [name](const Global &g) { return g.name == name; });
    if (self->onGlobalRemoved)
        self->onGlobalRemoved(name);
}

void Connection::syncDone(void *data, wl_callback *callback, uint32_t)
{
    auto *self = static_cast<Connection *>(data);
    wl_callback_destroy(callback);
    // Cleared because the callback was just destroyed; the destructor would otherwise destroy it
    // again.
    self->m_sync = nullptr;
    self->m_syncPending = false;
}

bool Connection::flush(Clock::time_point deadline)
{
    // The socket can be full for a moment while the compositor reads.
    while (wl_display_flush(m_display) < 0) {
        if (errno != EAGAIN) {
            m_failed = true;
            return false;
        }
        // Running out of time doesn't set m_failed: the unsent bytes stay in libwayland's buffer
        // for the next flush.
        if (waitFor(wl_display_get_fd(m_display), POLLOUT, deadline) != 1)
            return false;
    }
    return true;
}

// Each pass handles queued events, tests `done`, then sends, waits and reads. `done` is tested
// before any waiting, so a condition that already holds returns at once, even past the deadline.
bool Connection::dispatchUntil(const std::function<bool()> &done, Clock::time_point deadline)
{
    while (usable()) {
        if (wl_display_dispatch_queue_pending(m_display, m_queue) < 0)
            break;
        if (done())
            return true;
        // Once this succeeds, the read must be ended by wl_display_read_events or
        // wl_display_cancel_read on every path, or other threads reading this display would block.
        if (wl_display_prepare_read_queue(m_display, m_queue) != 0)
            continue; // events arrived on our queue meanwhile
        // Requests are sent before the wait; otherwise the compositor might never see the one
        // whose answer is awaited.
        if (!flush(deadline)) {
            wl_display_cancel_read(m_display);
            return false;
        }
        const int ready = waitFor(wl_display_get_fd(m_display), POLLIN, deadline);
        if (ready == 1) {
            // Reading only sorts events into their queues; the handlers run at the top of the next
            // pass.
            if (wl_display_read_events(m_display) < 0)
                m_failed = true;
            continue;
        }
        // A timeout before the deadline, from the 60 s cap or rounding down to whole milliseconds,
        // goes round again. At the deadline, whatever is queued gets one last dispatch and test.
        wl_display_cancel_read(m_display);
        if (ready < 0)
            m_failed = true;
        else if (Clock::now() >= deadline)
            return wl_display_dispatch_queue_pending(m_display, m_queue) >= 0 && done();
    }
    return false;
}

bool Connection::roundtrip(Clock::time_point deadline)
{
    if (!usable())
        return false;
    // There is one m_sync slot. A second request over a pending one would lose the first callback,
    // whose late answer would then end the new wait too early.
    if (m_syncPending && !dispatchUntil([this] { return !m_syncPending; }, deadline))
        return false;
    static const wl_callback_listener listener{&Connection::syncDone};
    // Made from the wrapper, so the answer arrives on m_queue, the queue dispatchUntil dispatches.
    m_sync = wl_display_sync(m_wrapper);
    if (!m_sync) {
        m_failed = true;
        return false;
    }
    m_syncPending = true;
    wl_callback_add_listener(m_sync, &listener, this);
    return dispatchUntil([this] { return !m_syncPending; }, deadline);
}

} // namespace wayland

#pragma once

// The XRandR adapter's Xlib session: one connection to the server, its error trapping, its
// server grabs, and the few requests every display call shares. Only the adapter's own .cpp files
// include this header, since X11's macros (None, Bool, Status) clash with other headers.
#include "screen_plan_xrandr.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

#include <cstdint>
#include <memory>
#include <string>

namespace xrandr
{

// Owned XRandR replies.
struct FreeResources {
    void operator()(XRRScreenResources *p) const { XRRFreeScreenResources(p); }
};
struct FreeOutputInfo {
    void operator()(XRROutputInfo *p) const { XRRFreeOutputInfo(p); }
};
struct FreeCrtcInfo {
    void operator()(XRRCrtcInfo *p) const { XRRFreeCrtcInfo(p); }
};
using Resources = std::unique_ptr<XRRScreenResources, FreeResources>;
using OutputInfo = std::unique_ptr<XRROutputInfo, FreeOutputInfo>;
using CrtcInfo = std::unique_ptr<XRRCrtcInfo, FreeCrtcInfo>;

// While one lives, X errors of `display` are recorded instead of reaching the previous handler,
// and a lost connection does not end the process. Traps nest; the outermost one puts the
// previous handlers back.
class ErrorTrap
{
public:
    explicit ErrorTrap(Display *display);
    ~ErrorTrap();
    ErrorTrap(const ErrorTrap &) = delete;
    ErrorTrap &operator=(const ErrorTrap &) = delete;

    int error() const; // the first error code since the outermost trap began; 0: none
};

class Session
{
public:
    // Connects to `name` (empty: DISPLAY); keeps the connection only on a server with RandR 1.2.
    explicit Session(const std::string &name);
    ~Session();
    Session(const Session &) = delete;
    Session &operator=(const Session &) = delete;

    bool usable() const { return m_display != nullptr && !m_dead; }
    bool dead() const { return m_dead; }
    Display *display() const { return m_display; }
    Window root() const { return m_root; }
    int32_t bitsPerPixel() const { return m_bitsPerPixel; }
    bool hasCurrentResources() const { return m_hasCurrentResources; }

    // The screen resources in force, without a hardware probe where RandR 1.3 allows it.
    Resources resources();
    // The screen as Xlib knows it.
    ScreenSize screenSize() const;
    // True on a server that only pretends to switch modes (Xwayland); asked once, inside a Call.
    bool fakesModeChanges();
    // Takes the change notices already queued.
    void takeNotices();
    // Reads every change notice the server has sent so far: it waits for the server.
    void syncScreen();
    // How many change notices (of the screen, a CRTC, an output or the set of modes) have been
    // taken. While it stays the same nothing a reading depends on has changed.
    uint64_t notices() const { return m_notices; }
    // Sets the screen size and waits for the server's answer; false on an error or a lost server.
    bool setScreenSize(const ScreenSize &size, ErrorTrap &trap);

    void close();

private:
    Display *m_display = nullptr;
    bool m_dead = false; // set by the exit handler when the server has gone
    bool m_hasCurrentResources = false;
    bool m_fakesModeChangesKnown = false;
    bool m_fakesModeChanges = false;
    int m_screen = 0;
    Window m_root = 0;
    int32_t m_bitsPerPixel = 0;
    uint64_t m_notices = 0;
};

// What a call sends besides requests with replies decides whether it syncs at its end.
enum class Sends { RepliedRequestsOnly, OtherRequests };

// One call into the server: our handlers for its length; for a call that sends requests without
// replies, a sync at its end so that their errors arrive while the handlers are ours (a request
// with a reply has its error handled before the reply call returns); the connection closed when
// the server died during it.
class Call
{
public:
    Call(Session &session, Sends sends);
    ~Call();
    Call(const Call &) = delete;
    Call &operator=(const Call &) = delete;

    ErrorTrap &trap() { return m_trap; }
    bool failed() const { return m_session.dead() || m_trap.error() != 0; }

private:
    Session &m_session;
    ErrorTrap m_trap;
    Sends m_sends;
};

// Holds the server for one change, so that nobody else's request comes between its steps.
class ServerGrab
{
public:
    explicit ServerGrab(Session &session);
    ~ServerGrab();
    ServerGrab(const ServerGrab &) = delete;
    ServerGrab &operator=(const ServerGrab &) = delete;

private:
    Session &m_session;
};

} // namespace xrandr

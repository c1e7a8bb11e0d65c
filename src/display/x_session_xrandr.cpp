// The Xlib session of the XRandR adapter.
//
// - Each display call runs with our own Xlib error handler installed (the previous one is put
//   back when the call ends, after a sync, so no late error of ours reaches it); an X error makes
//   the call fail. The I/O error handler and this connection's exit handler return instead of
//   exiting, so a server that dies does not end the process: the call under way fails, the
//   connection is closed, and from then on the session behaves as with no display.
// - The handlers are process-wide in Xlib: a trap, and the opening of a connection, hold one
//   process-wide lock while they last, so a connection being opened on another thread and calls
//   on the UI thread never share them.
#include "x_session_xrandr.h"

#include "mode_arithmetic_xrandr.h"
#include "xwayland_xrandr.h"

#include <mutex>
#include <string>
#include <vector>

namespace xrandr
{

static_assert(ModeInterlace == RR_Interlace && ModeDoubleScan == RR_DoubleScan);
static_assert(Rotate90 == RR_Rotate_90 && Rotate270 == RR_Rotate_270);

namespace
{

struct TrapState {
    int depth = 0;              // traps nest: only the outermost installs and restores
    Display *display = nullptr; // the connection whose errors the trap takes
    int firstError = 0;
    XErrorHandler previous = nullptr;
    XIOErrorHandler previousIo = nullptr;
};
TrapState g_trap;
std::recursive_mutex g_trapLock; // traps nest on one thread

int onXError(Display *display, XErrorEvent *event)
{
    if (display == g_trap.display) {
        if (g_trap.firstError == 0)
            g_trap.firstError = event->error_code != 0 ? event->error_code : -1;
        return 0;
    }
    return g_trap.previous ? g_trap.previous(display, event) : 0;
}

int onXIOError(Display *display)
{
    // Returning hands over to the connection's exit handler, which marks it dead.
    if (display == g_trap.display)
        return 0;
    return g_trap.previousIo ? g_trap.previousIo(display) : 0;
}

void onXIOExit(Display *, void *deadFlag)
{
    *static_cast<bool *>(deadFlag) = true;
}

} // namespace

// --- Error trapping --------------------------------------------------------------------------

ErrorTrap::ErrorTrap(Display *display)
{
    g_trapLock.lock();
    if (g_trap.depth++ == 0) {
        g_trap.display = display;
        g_trap.firstError = 0;
        g_trap.previous = XSetErrorHandler(onXError);
        g_trap.previousIo = XSetIOErrorHandler(onXIOError);
    }
}

ErrorTrap::~ErrorTrap()
{
    if (--g_trap.depth == 0) {
        XSetIOErrorHandler(g_trap.previousIo);
        XSetErrorHandler(g_trap.previous);
        g_trap = {};
    }
    g_trapLock.unlock();
}

int ErrorTrap::error() const
{
    return g_trap.firstError;
}

// --- The session -----------------------------------------------------------------------------

Session::Session(const std::string &name)
{
    // Sessions open on helper threads; without XInitThreads (no Qt X platform) Xlib's own
    // global state has no lock, so openings take the traps' lock too.
    const std::lock_guard<std::recursive_mutex> lock(g_trapLock);
    m_display = XOpenDisplay(name.empty() ? nullptr : name.c_str());
    if (!m_display)
        return;
    XSetIOErrorExitHandler(m_display, onXIOExit, &m_dead);

    bool randr = false;
    {
        Call call(*this, Sends::OtherRequests);
        int eventBase = 0, errorBase = 0, major = 0, minor = 0, opcode = 0;
        // The core query first: libXrandr never frees its record of a display that lacks RandR.
        randr = XQueryExtension(m_display, "RANDR", &opcode, &eventBase, &errorBase) &&
                XRRQueryExtension(m_display, &eventBase, &errorBase) &&
                XRRQueryVersion(m_display, &major, &minor) &&
                (major > 1 || (major == 1 && minor >= 2));
        m_hasCurrentResources = major > 1 || (major == 1 && minor >= 3);
        if (randr && usable()) {
            m_screen = DefaultScreen(m_display);
            m_root = RootWindow(m_display, m_screen);
            const int depth = DefaultDepth(m_display, m_screen);
            std::vector<PixmapFormat> formats;
            int count = 0;
            if (XPixmapFormatValues *f = XListPixmapFormats(m_display, &count)) {
                for (int i = 0; i < count; ++i)
                    formats.push_back({f[i].depth, f[i].bits_per_pixel});
                XFree(f);
            }
            m_bitsPerPixel = bitsPerPixelFor(formats, depth);
            // Every change of the screen, its CRTCs and outputs, and (RandR 1.4) of the set of
            // modes is announced: the notices say when an earlier reading no longer holds.
            int mask = RRScreenChangeNotifyMask | RRCrtcChangeNotifyMask | RROutputChangeNotifyMask;
            if (major > 1 || (major == 1 && minor >= 4))
                mask |= RRResourceChangeNotifyMask;
            XRRSelectInput(m_display, m_root, mask);
        }
    }
    if (!randr && m_display)
        close();
}

Session::~Session()
{
    close();
}

void Session::close()
{
    if (!m_display)
        return;
    ErrorTrap trap(m_display);
    XCloseDisplay(m_display);
    m_display = nullptr;
}

Resources Session::resources()
{
    return Resources(m_hasCurrentResources ? XRRGetScreenResourcesCurrent(m_display, m_root)
                                           : XRRGetScreenResources(m_display, m_root));
}

ScreenSize Session::screenSize() const
{
    return {DisplayWidth(m_display, m_screen), DisplayHeight(m_display, m_screen),
            DisplayWidthMM(m_display, m_screen), DisplayHeightMM(m_display, m_screen)};
}

bool Session::fakesModeChanges()
{
    if (m_fakesModeChangesKnown || !usable())
        return m_fakesModeChanges;
    int opcode = 0, eventBase = 0, errorBase = 0;
    const bool extension = XQueryExtension(m_display, "XWAYLAND", &opcode, &eventBase, &errorBase);
    std::vector<std::string> names;
    if (!extension) {
        if (Resources res = resources()) {
            for (int i = 0; i < res->noutput && usable(); ++i) {
                OutputInfo info(XRRGetOutputInfo(m_display, res.get(), res->outputs[i]));
                if (info && info->name && info->nameLen > 0)
                    names.emplace_back(info->name, static_cast<size_t>(info->nameLen));
            }
        }
    }
    m_fakesModeChanges = isXwayland(extension, names);
    m_fakesModeChangesKnown = usable();
    return m_fakesModeChanges;
}

void Session::takeNotices()
{
    // Screen-change notices keep Xlib's idea of the screen size current.
    while (m_display && !m_dead && XEventsQueued(m_display, QueuedAlready) > 0) {
        XEvent event;
        XNextEvent(m_display, &event);
        XRRUpdateConfiguration(&event);
        ++m_notices;
    }
}

void Session::syncScreen()
{
    // After the sync every screen-change notice sent before it is queued.
    XSync(m_display, False);
    takeNotices();
}

bool Session::setScreenSize(const ScreenSize &size, ErrorTrap &trap)
{
    const int before = trap.error();
    XRRSetScreenSize(m_display, m_root, size.widthPx, size.heightPx, size.widthMm, size.heightMm);
    XSync(m_display, False);
    return !m_dead && trap.error() == before;
}

// --- Calls and grabs -------------------------------------------------------------------------

Call::Call(Session &session, Sends sends)
    : m_session(session), m_trap(session.display()), m_sends(sends)
{
    // Notices queued by earlier replies.
    m_session.takeNotices();
}

Call::~Call()
{
    if (!m_session.dead() && m_sends == Sends::OtherRequests)
        XSync(m_session.display(), False);
    if (m_session.dead())
        m_session.close();
}

ServerGrab::ServerGrab(Session &session) : m_session(session)
{
    XGrabServer(m_session.display());
}

ServerGrab::~ServerGrab()
{
    if (m_session.usable())
        XUngrabServer(m_session.display());
}

} // namespace xrandr

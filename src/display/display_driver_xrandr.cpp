// The display port on X11 through XRandR 1.2 or later.
//
// - Display: the name given at construction, or DISPLAY. One connection is kept for the driver's
//   life: opening one costs far more than a whole listing (bench_display measures both).
// - Current display device: the primary output when one is set and connected, else the first
//   connected output that drives a CRTC, in the server's output order. Without one: no modes.
// - Mode i: the output's i-th mode, in the order the server lists the output's modes (the order
//   `xrandr --verbose` prints). Mode 0 reads the server afresh (the screen resources in force,
//   without a hardware probe); higher mode numbers come from that reading, as the enumeration of
//   the platform the program comes from does.
// - Refresh: dot clock / (htotal x vtotal), vtotal doubled for doublescan and halved for
//   interlace, rounded to whole Hz; 0 (the hardware default) when the totals are unknown, as for
//   Xvfb's one mode.
// - Bits per pixel: bits_per_pixel of the pixmap format of the root window's depth, for listed
//   and current modes alike.
// - Current values: the mode on the device's CRTC, width and height as the mode lists them (not
//   rotated), so that they compare with the listed records; all zero when no CRTC drives it.
// - A change is a CRTC change, made under a server grab: the CRTC of the record's output (or a
//   free one, at 0,0, when the output is off) gets the record's mode and keeps its position,
//   rotation and other outputs. The screen first grows to hold both the old and the new layout,
//   then the CRTC is set, then the screen shrinks to the new bounding box, keeping its DPI per
//   axis; a CRTC change that fails puts the old screen size back. RandR changes live only as long
//   as the server and are never written to any configuration.
// - A record must still name a mode of its output with the timing it was listed with: a mode
//   removed or replaced since the listing gives BadMode, and nothing is sent to the server.
// - Errors: each call runs with our own Xlib error handler installed (the previous one is put back
//   when the call ends, after a sync, so no late error of ours reaches it); an X error makes the
//   call fail. The I/O error handler and this connection's exit handler return instead of
//   exiting, so a server that dies does not end the process: the call under way fails, the
//   connection is closed, and from then on the driver behaves as with no display.
// - The handlers are process-wide in Xlib, so calls must come from one thread (the UI thread).
#include "display_driver_xrandr.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{

// --- Error trapping --------------------------------------------------------------------------

struct TrapState {
    int depth = 0;              // traps nest: only the outermost installs and restores
    Display *display = nullptr; // the connection whose errors the trap takes
    int firstError = 0;
    XErrorHandler previous = nullptr;
    XIOErrorHandler previousIo = nullptr;
};
TrapState g_trap;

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

class ErrorTrap
{
public:
    explicit ErrorTrap(Display *display)
    {
        if (g_trap.depth++ == 0) {
            g_trap.display = display;
            g_trap.firstError = 0;
            g_trap.previous = XSetErrorHandler(onXError);
            g_trap.previousIo = XSetIOErrorHandler(onXIOError);
        }
    }
    ~ErrorTrap()
    {
        if (--g_trap.depth == 0) {
            XSetIOErrorHandler(g_trap.previousIo);
            XSetErrorHandler(g_trap.previous);
            g_trap = {};
        }
    }
    ErrorTrap(const ErrorTrap &) = delete;
    ErrorTrap &operator=(const ErrorTrap &) = delete;

    int error() const { return g_trap.firstError; }
};

// --- Owned XRandR replies --------------------------------------------------------------------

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

const XRRModeInfo *findMode(const XRRScreenResources &res, RRMode id)
{
    for (int i = 0; i < res.nmode; ++i)
        if (res.modes[i].id == id)
            return &res.modes[i];
    return nullptr;
}

template <typename Id> bool contains(const Id *ids, int count, uint64_t id)
{
    return std::find(ids, ids + count, static_cast<Id>(id)) != ids + count;
}

// XIDs are 29-bit; anything wider never names a resource.
bool fitsXid(uint64_t id)
{
    return id != 0 && id <= 0x1fffffffu;
}

int32_t clampToInt32(double v)
{
    if (!(v < static_cast<double>(std::numeric_limits<int32_t>::max())))
        return std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(std::lround(v));
}

int32_t refreshHzOf(const XRRModeInfo &mode)
{
    double lines = mode.vTotal;
    if (mode.modeFlags & RR_DoubleScan)
        lines *= 2;
    if (mode.modeFlags & RR_Interlace)
        lines /= 2;
    if (mode.hTotal == 0 || lines <= 0)
        return 0;
    return clampToInt32(static_cast<double>(mode.dotClock) / (mode.hTotal * lines));
}

bool sameTiming(const XRRModeInfo &mode, const ModeRecord &record)
{
    return static_cast<int32_t>(mode.width) == record.dmPelsWidth &&
           static_cast<int32_t>(mode.height) == record.dmPelsHeight &&
           mode.dotClock == record.dotClockHz && mode.hTotal == record.hTotalPx &&
           mode.vTotal == record.vTotalLines &&
           static_cast<uint32_t>(mode.modeFlags) == record.modeFlags;
}

ModeRecord recordOf(RROutput output, RRMode id, const XRRModeInfo *mode, int32_t bitsPerPixel)
{
    ModeRecord r;
    r.dmBitsPerPel = bitsPerPixel;
    r.driverDeviceId = output;
    r.driverModeId = id;
    if (mode) {
        r.dmPelsWidth = static_cast<int32_t>(mode->width);
        r.dmPelsHeight = static_cast<int32_t>(mode->height);
        r.dmDisplayFrequency = refreshHzOf(*mode);
        r.dotClockHz = mode->dotClock;
        r.hTotalPx = mode->hTotal;
        r.vTotalLines = mode->vTotal;
        r.modeFlags = static_cast<uint32_t>(mode->modeFlags);
    }
    return r;
}

bool isSideways(Rotation rotation)
{
    return (rotation & (RR_Rotate_90 | RR_Rotate_270)) != 0;
}

// Millimetres for `px` pixels at the DPI that `refPx` pixels over `refMm` give; 96 DPI when the
// server states no size. The server takes no zero.
int mmFor(long px, int refPx, int refMm)
{
    double mm = (refPx > 0 && refMm > 0) ? static_cast<double>(px) * refMm / refPx
                                         : static_cast<double>(px) * 25.4 / 96.0;
    return std::max(1, static_cast<int>(std::lround(mm)));
}

} // namespace

// --- The connection --------------------------------------------------------------------------

struct XrandrConnection {
    Display *display = nullptr;
    bool dead = false;                // set by the exit handler when the server has gone
    bool hasCurrentResources = false; // RandR 1.3: resources without probe, primary output
    int screen = 0;
    Window root = 0;
    int32_t bitsPerPixel = 0;

    // The device's modes as the last mode-0 enumeration read them.
    std::vector<ModeRecord> reading;
    bool haveReading = false;

    explicit XrandrConnection(const std::string &name);
    ~XrandrConnection();

    bool usable() const { return display != nullptr && !dead; }
    void close();

    Resources resources();
    struct Device {
        RROutput output = 0;
        OutputInfo info;
    };
    Device currentDevice(XRRScreenResources &res);
    void syncScreen();
    bool setScreenSize(long widthPx, long heightPx, int widthMm, int heightMm, ErrorTrap &trap);

    void readDevice();
    CurrentDisplayMode current();
    int32_t change(const ModeRecord &record);
    DisplayConfiguration capture();
    int32_t restore(const DisplayConfiguration &configuration);
};

namespace
{

// One call into the server: our handlers for its length; for a call that sends requests without
// replies, a sync at its end so that their errors arrive while the handlers are ours (a request
// with a reply has its error handled before the reply call returns); the connection closed when
// the server died during it.
enum class Sends { RepliedRequestsOnly, OtherRequests };

class Call
{
public:
    Call(XrandrConnection &c, Sends sends) : m_c(c), m_trap(c.display), m_sends(sends)
    {
        // Screen-change notices queued by earlier replies keep Xlib's idea of the screen current.
        while (XEventsQueued(m_c.display, QueuedAlready) > 0) {
            XEvent event;
            XNextEvent(m_c.display, &event);
            XRRUpdateConfiguration(&event);
        }
    }
    ~Call()
    {
        if (!m_c.dead && m_sends == Sends::OtherRequests)
            XSync(m_c.display, False);
        if (m_c.dead)
            m_c.close();
    }
    Call(const Call &) = delete;
    Call &operator=(const Call &) = delete;

    ErrorTrap &trap() { return m_trap; }
    bool failed() const { return m_c.dead || m_trap.error() != 0; }

private:
    XrandrConnection &m_c;
    ErrorTrap m_trap;
    Sends m_sends;
};

class ServerGrab
{
public:
    explicit ServerGrab(XrandrConnection &c) : m_c(c) { XGrabServer(m_c.display); }
    ~ServerGrab()
    {
        if (m_c.usable())
            XUngrabServer(m_c.display);
    }
    ServerGrab(const ServerGrab &) = delete;
    ServerGrab &operator=(const ServerGrab &) = delete;

private:
    XrandrConnection &m_c;
};

} // namespace

XrandrConnection::XrandrConnection(const std::string &name)
{
    display = XOpenDisplay(name.empty() ? nullptr : name.c_str());
    if (!display)
        return;
    XSetIOErrorExitHandler(display, onXIOExit, &dead);

    bool randr = false;
    {
        Call call(*this, Sends::OtherRequests);
        int eventBase = 0, errorBase = 0, major = 0, minor = 0, opcode = 0;
        // The core query first: libXrandr never frees its record of a display that lacks RandR.
        randr = XQueryExtension(display, "RANDR", &opcode, &eventBase, &errorBase) &&
                XRRQueryExtension(display, &eventBase, &errorBase) &&
                XRRQueryVersion(display, &major, &minor) &&
                (major > 1 || (major == 1 && minor >= 2));
        hasCurrentResources = major > 1 || (major == 1 && minor >= 3);
        if (randr && usable()) {
            screen = DefaultScreen(display);
            root = RootWindow(display, screen);
            const int depth = DefaultDepth(display, screen);
            int count = 0;
            if (XPixmapFormatValues *formats = XListPixmapFormats(display, &count)) {
                for (int i = 0; i < count; ++i)
                    if (formats[i].depth == depth)
                        bitsPerPixel = formats[i].bits_per_pixel;
                XFree(formats);
            }
            XRRSelectInput(display, root, RRScreenChangeNotifyMask);
        }
    }
    if (!randr && display)
        close();
}

XrandrConnection::~XrandrConnection()
{
    close();
}

void XrandrConnection::close()
{
    if (!display)
        return;
    ErrorTrap trap(display);
    XCloseDisplay(display);
    display = nullptr;
    reading.clear();
}

Resources XrandrConnection::resources()
{
    return Resources(hasCurrentResources ? XRRGetScreenResourcesCurrent(display, root)
                                         : XRRGetScreenResources(display, root));
}

XrandrConnection::Device XrandrConnection::currentDevice(XRRScreenResources &res)
{
    if (hasCurrentResources) {
        const RROutput primary = XRRGetOutputPrimary(display, root);
        if (primary != 0 && contains(res.outputs, res.noutput, primary)) {
            OutputInfo info(XRRGetOutputInfo(display, &res, primary));
            if (info && info->connection == RR_Connected)
                return {primary, std::move(info)};
        }
    }
    for (int i = 0; i < res.noutput && usable(); ++i) {
        OutputInfo info(XRRGetOutputInfo(display, &res, res.outputs[i]));
        if (info && info->connection == RR_Connected && info->crtc != 0)
            return {res.outputs[i], std::move(info)};
    }
    return {};
}

void XrandrConnection::syncScreen()
{
    // After the sync every screen-change notice sent before it is queued; read them all.
    XSync(display, False);
    while (!dead && XEventsQueued(display, QueuedAlready) > 0) {
        XEvent event;
        XNextEvent(display, &event);
        XRRUpdateConfiguration(&event);
    }
}

bool XrandrConnection::setScreenSize(long widthPx, long heightPx, int widthMm, int heightMm,
                                     ErrorTrap &trap)
{
    const int before = trap.error();
    XRRSetScreenSize(display, root, static_cast<int>(widthPx), static_cast<int>(heightPx), widthMm,
                     heightMm);
    XSync(display, False);
    return !dead && trap.error() == before;
}

void XrandrConnection::readDevice()
{
    reading.clear();
    haveReading = true;
    if (!usable())
        return;
    Call call(*this, Sends::RepliedRequestsOnly);
    Resources res = resources();
    if (!res)
        return;
    Device device = currentDevice(*res);
    if (!device.info || call.failed())
        return;
    reading.reserve(static_cast<size_t>(device.info->nmode));
    for (int i = 0; i < device.info->nmode; ++i) {
        const RRMode id = device.info->modes[i];
        reading.push_back(recordOf(device.output, id, findMode(*res, id), bitsPerPixel));
    }
}

CurrentDisplayMode XrandrConnection::current()
{
    if (!usable())
        return {};
    Call call(*this, Sends::RepliedRequestsOnly);
    Resources res = resources();
    if (!res)
        return {};
    Device device = currentDevice(*res);
    if (!device.info || device.info->crtc == 0)
        return {};
    CrtcInfo crtc(XRRGetCrtcInfo(display, res.get(), device.info->crtc));
    if (!crtc || crtc->mode == 0 || call.failed())
        return {};
    const XRRModeInfo *mode = findMode(*res, crtc->mode);
    if (!mode)
        return {};
    return {static_cast<int32_t>(mode->width), static_cast<int32_t>(mode->height), bitsPerPixel,
            refreshHzOf(*mode)};
}

int32_t XrandrConnection::change(const ModeRecord &record)
{
    if (!usable())
        return DisplayChangeResult::Failed;
    if (!fitsXid(record.driverDeviceId) || !fitsXid(record.driverModeId))
        return DisplayChangeResult::BadMode;

    Call call(*this, Sends::OtherRequests);
    ServerGrab grab(*this);
    syncScreen();
    Resources res = resources();
    if (!res)
        return DisplayChangeResult::Failed;

    // The very mode that was listed, still offered by its output.
    const auto output = static_cast<RROutput>(record.driverDeviceId);
    const auto modeId = static_cast<RRMode>(record.driverModeId);
    if (!contains(res->outputs, res->noutput, output))
        return DisplayChangeResult::BadMode;
    OutputInfo out(XRRGetOutputInfo(display, res.get(), output));
    if (!out)
        return call.failed() && dead ? DisplayChangeResult::Failed : DisplayChangeResult::BadMode;
    const XRRModeInfo *mode = findMode(*res, modeId);
    if (!contains(out->modes, out->nmode, modeId) || !mode || !sameTiming(*mode, record))
        return DisplayChangeResult::BadMode;

    // The output's CRTC, or a free one it can use.
    RRCrtc crtcId = out->crtc;
    CrtcInfo crtc;
    if (crtcId != 0) {
        crtc.reset(XRRGetCrtcInfo(display, res.get(), crtcId));
    } else {
        for (int i = 0; i < out->ncrtc && !crtc; ++i) {
            CrtcInfo candidate(XRRGetCrtcInfo(display, res.get(), out->crtcs[i]));
            if (candidate && candidate->noutput == 0) {
                crtcId = out->crtcs[i];
                crtc = std::move(candidate);
            }
        }
    }
    if (!crtc || call.failed())
        return dead ? DisplayChangeResult::Failed : DisplayChangeResult::Refused;

    const bool inUse = out->crtc != 0;
    const Rotation rotation = inUse ? crtc->rotation : static_cast<Rotation>(RR_Rotate_0);
    const int x = inUse ? crtc->x : 0;
    const int y = inUse ? crtc->y : 0;
    std::vector<RROutput> outputs;
    if (inUse)
        outputs.assign(crtc->outputs, crtc->outputs + crtc->noutput);
    else
        outputs.push_back(output);

    // The screen that holds every lit CRTC once this one shows the new mode.
    const long modeW = isSideways(rotation) ? mode->height : mode->width;
    const long modeH = isSideways(rotation) ? mode->width : mode->height;
    long needW = x + modeW;
    long needH = y + modeH;
    for (int i = 0; i < res->ncrtc; ++i) {
        if (res->crtcs[i] == crtcId)
            continue;
        CrtcInfo other(XRRGetCrtcInfo(display, res.get(), res->crtcs[i]));
        if (other && other->mode != 0) {
            needW = std::max<long>(needW, other->x + static_cast<long>(other->width));
            needH = std::max<long>(needH, other->y + static_cast<long>(other->height));
        }
    }
    int minW = 0, minH = 0, maxW = 0, maxH = 0;
    if (!XRRGetScreenSizeRange(display, root, &minW, &minH, &maxW, &maxH) || call.failed())
        return dead ? DisplayChangeResult::Failed : DisplayChangeResult::Refused;
    needW = std::max<long>(needW, minW);
    needH = std::max<long>(needH, minH);
    if (needW > maxW || needH > maxH)
        return DisplayChangeResult::Refused;

    const int oldW = DisplayWidth(display, screen);
    const int oldH = DisplayHeight(display, screen);
    const int oldMmW = DisplayWidthMM(display, screen);
    const int oldMmH = DisplayHeightMM(display, screen);

    // Grow first, so that neither the old nor the new layout ever sticks out of the screen.
    const long growW = std::max<long>(oldW, needW);
    const long growH = std::max<long>(oldH, needH);
    const bool grown = growW != oldW || growH != oldH;
    if (grown && !setScreenSize(growW, growH, mmFor(growW, oldW, oldMmW),
                                mmFor(growH, oldH, oldMmH), call.trap()))
        return dead ? DisplayChangeResult::Failed : DisplayChangeResult::Refused;

    const int errorsBefore = call.trap().error();
    const Status status =
        XRRSetCrtcConfig(display, res.get(), crtcId, CurrentTime, x, y, modeId, rotation,
                         outputs.data(), static_cast<int>(outputs.size()));
    XSync(display, False);
    if (dead)
        return DisplayChangeResult::Failed;
    if (status != RRSetConfigSuccess || call.trap().error() != errorsBefore) {
        if (grown)
            setScreenSize(oldW, oldH, oldMmW, oldMmH, call.trap());
        return DisplayChangeResult::Refused;
    }

    // Then shrink to what the new layout needs. Should the server refuse that, the mode is in
    // force all the same, on a screen larger than needed.
    if (needW != growW || needH != growH)
        setScreenSize(needW, needH, mmFor(needW, oldW, oldMmW), mmFor(needH, oldH, oldMmH),
                      call.trap());
    return DisplayChangeResult::Successful;
}

DisplayConfiguration XrandrConnection::capture()
{
    if (!usable())
        return {};
    Call call(*this, Sends::RepliedRequestsOnly);
    syncScreen();
    Resources res = resources();
    if (!res)
        return {};
    DisplayConfiguration config;
    config.screenWidthPx = DisplayWidth(display, screen);
    config.screenHeightPx = DisplayHeight(display, screen);
    config.screenWidthMm = DisplayWidthMM(display, screen);
    config.screenHeightMm = DisplayHeightMM(display, screen);
    for (int i = 0; i < res->ncrtc; ++i) {
        CrtcInfo crtc(XRRGetCrtcInfo(display, res.get(), res->crtcs[i]));
        if (!crtc)
            return {};
        DisplayConfiguration::Head head;
        head.driverHeadId = res->crtcs[i];
        head.driverModeId = crtc->mode;
        head.xPx = crtc->x;
        head.yPx = crtc->y;
        head.rotation = crtc->rotation;
        head.driverDeviceIds.assign(crtc->outputs, crtc->outputs + crtc->noutput);
        config.heads.push_back(std::move(head));
    }
    if (call.failed())
        return {};
    config.valid = true;
    return config;
}

int32_t XrandrConnection::restore(const DisplayConfiguration &config)
{
    if (!usable() || !config.valid)
        return DisplayChangeResult::Failed;
    if (config.screenWidthPx <= 0 || config.screenHeightPx <= 0 || config.screenWidthMm <= 0 ||
        config.screenHeightMm <= 0)
        return DisplayChangeResult::BadMode;

    Call call(*this, Sends::OtherRequests);
    ServerGrab grab(*this);
    syncScreen();
    Resources res = resources();
    if (!res)
        return DisplayChangeResult::Failed;

    // Every id must still exist, or nothing is touched.
    for (const DisplayConfiguration::Head &head : config.heads) {
        if (!fitsXid(head.driverHeadId) || !contains(res->crtcs, res->ncrtc, head.driverHeadId))
            return DisplayChangeResult::BadMode;
        if (head.driverModeId != 0 &&
            (!fitsXid(head.driverModeId) || !findMode(*res, head.driverModeId)))
            return DisplayChangeResult::BadMode;
        for (uint64_t id : head.driverDeviceIds)
            if (!fitsXid(id) || !contains(res->outputs, res->noutput, id))
                return DisplayChangeResult::BadMode;
    }

    const int oldW = DisplayWidth(display, screen);
    const int oldH = DisplayHeight(display, screen);
    const int oldMmW = DisplayWidthMM(display, screen);
    const int oldMmH = DisplayHeightMM(display, screen);
    const long growW = std::max(oldW, config.screenWidthPx);
    const long growH = std::max(oldH, config.screenHeightPx);
    int growMmW = oldMmW, growMmH = oldMmH;
    if (growW != oldW || growH != oldH) {
        growMmW = mmFor(growW, oldW, oldMmW);
        growMmH = mmFor(growH, oldH, oldMmH);
        if (!setScreenSize(growW, growH, growMmW, growMmH, call.trap()))
            return dead ? DisplayChangeResult::Failed : DisplayChangeResult::Refused;
    }

    // Heads that go dark first, so that an output they hold is free for the others.
    int32_t result = DisplayChangeResult::Successful;
    for (int pass = 0; pass < 2 && !dead; ++pass) {
        for (const DisplayConfiguration::Head &head : config.heads) {
            if ((pass == 0) != (head.driverModeId == 0))
                continue;
            std::vector<RROutput> outputs(head.driverDeviceIds.begin(), head.driverDeviceIds.end());
            const int errorsBefore = call.trap().error();
            const Status status = XRRSetCrtcConfig(
                display, res.get(), static_cast<RRCrtc>(head.driverHeadId), CurrentTime, head.xPx,
                head.yPx, static_cast<RRMode>(head.driverModeId),
                static_cast<Rotation>(head.rotation), outputs.empty() ? nullptr : outputs.data(),
                static_cast<int>(outputs.size()));
            XSync(display, False);
            if ((status != RRSetConfigSuccess || call.trap().error() != errorsBefore) &&
                result == DisplayChangeResult::Successful)
                result = DisplayChangeResult::Refused;
        }
    }
    if (dead)
        return DisplayChangeResult::Failed;

    if (config.screenWidthPx != growW || config.screenHeightPx != growH ||
        config.screenWidthMm != growMmW || config.screenHeightMm != growMmH) {
        if (!setScreenSize(config.screenWidthPx, config.screenHeightPx, config.screenWidthMm,
                           config.screenHeightMm, call.trap()) &&
            result == DisplayChangeResult::Successful)
            result = dead ? DisplayChangeResult::Failed : DisplayChangeResult::Refused;
    }
    return result;
}

// --- The driver ------------------------------------------------------------------------------

XrandrDisplayDriver::XrandrDisplayDriver(const std::string &displayName)
    : m_connection(std::make_unique<XrandrConnection>(displayName))
{
}

XrandrDisplayDriver::~XrandrDisplayDriver() = default;

bool XrandrDisplayDriver::isUsable() const
{
    return m_connection->usable();
}

bool XrandrDisplayDriver::enumerateMode(int32_t modeNumber, ModeRecord &record)
{
    if (modeNumber < 0)
        return false;
    if (modeNumber == 0 || !m_connection->haveReading)
        m_connection->readDevice();
    const auto &reading = m_connection->reading;
    if (static_cast<size_t>(modeNumber) >= reading.size())
        return false;
    record = reading[static_cast<size_t>(modeNumber)];
    return true;
}

CurrentDisplayMode XrandrDisplayDriver::currentMode()
{
    return m_connection->current();
}

int32_t XrandrDisplayDriver::changeMode(const ModeRecord &record)
{
    return m_connection->change(record);
}

DisplayConfiguration XrandrDisplayDriver::captureConfiguration()
{
    return m_connection->capture();
}

int32_t XrandrDisplayDriver::restoreConfiguration(const DisplayConfiguration &configuration)
{
    return m_connection->restore(configuration);
}

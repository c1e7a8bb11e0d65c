// The display port on X11 through XRandR 1.2 or later.
//
// - Display: the name given at construction, or DISPLAY. One connection is kept for the driver's
//   life: opening one costs far more than a whole listing (bench_display measures both), so it is
//   opened on another thread while the program builds its window, and the first call waits for it.
//   The session (x_session_xrandr.cpp) traps X errors and survives a server that dies.
// - Current display device: the primary output when one is set and connected, else the first
//   connected output that drives a CRTC, in the server's output order. Without one: no modes.
// - Mode i: the output's i-th mode, in the order the server lists the output's modes (the order
//   `xrandr --verbose` prints). Mode 0 reads the server afresh (the screen resources in force,
//   without a hardware probe); higher mode numbers come from that reading, as the enumeration of
//   the platform the program comes from does.
// - Afresh, at the cost of one round trip: the server announces every change of the screen, its
//   CRTCs, its outputs and its set of modes, so after a sync that brings no announcement the last
//   reading is still the server's answer and is given again (held_reading_xrandr.h). The same
//   holds for the current values. The opening thread takes the first reading of each while the
//   window is built. A reading afresh takes three round trips, the current values four: the
//   main window's two mode lists cost six round trips instead of twenty.
// - Refresh and bits per pixel: mode_arithmetic_xrandr.h. Bits per pixel are the root depth's,
//   for listed and current modes alike.
// - Current values: the mode on the device's CRTC, width and height as the mode lists them (not
//   rotated), so that they compare with the listed records; all zero when no CRTC drives it.
// - A change is a CRTC change, made under a server grab: the CRTC of the record's output (or a
//   free one, at 0,0, when the output is off) gets the record's mode and keeps its position,
//   rotation and other outputs. The screen passes through the sizes of screen_plan_xrandr.h; a
//   CRTC change that fails puts the old screen size back. RandR changes live only as long as the
//   server and are never written to any configuration.
// - A record must still name a mode of its output with the timing it was listed with: a mode
//   removed or replaced since the listing gives BadMode, and nothing is sent to the server.
// - Xwayland fakes mode changes per client while the screen stays as it is, so there every
//   change and restore is refused before anything is sent.
#include "display_driver_xrandr.h"

#include "mode_arithmetic_xrandr.h"
#include "screen_plan_xrandr.h"
#include "x_session_xrandr.h"

#include <algorithm>

using namespace xrandr;

namespace
{

ModeTiming timingOf(const XRRModeInfo &mode)
{
    return {mode.id,
            mode.width,
            mode.height,
            mode.dotClock,
            mode.hTotal,
            mode.vTotal,
            static_cast<uint32_t>(mode.modeFlags)};
}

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

struct Device {
    RROutput output = 0;
    OutputInfo info;
};

Device currentDevice(Session &s, XRRScreenResources &res)
{
    // A primary output that is not the device fails the stricter test below too: not asked twice.
    RROutput turnedDown = 0;
    if (s.hasCurrentResources()) {
        const RROutput primary = XRRGetOutputPrimary(s.display(), s.root());
        if (primary != 0 && contains(res.outputs, res.noutput, primary)) {
            OutputInfo info(XRRGetOutputInfo(s.display(), &res, primary));
            if (info && info->connection == RR_Connected)
                return {primary, std::move(info)};
            turnedDown = primary;
        }
    }
    for (int i = 0; i < res.noutput && s.usable(); ++i) {
        if (res.outputs[i] == turnedDown)
            continue;
        OutputInfo info(XRRGetOutputInfo(s.display(), &res, res.outputs[i]));
        if (info && info->connection == RR_Connected && info->crtc != 0)
            return {res.outputs[i], std::move(info)};
    }
    return {};
}

DisplayChangeResult switchMode(Session &s, Call &call, XRRScreenResources *res,
                               const ListedMode &listed);
DisplayChangeResult restoreHeads(Session &s, Call &call, XRRScreenResources *res,
                                 const Arrangement &config);

// What a change that could not be made returns: Failed once the server has gone.
DisplayChangeResult refusal(const Session &s)
{
    return s.dead() ? DisplayChangeResult::Failed : DisplayChangeResult::Refused;
}

// The frame every change runs in: refused before anything is sent on a server that only fakes
// changes, else `body` runs under a server grab with the screen resources in force.
template <typename Body> DisplayChangeResult underGrab(Session &s, Body body)
{
    Call call(s, Sends::OtherRequests);
    if (s.fakesModeChanges())
        return refusal(s);
    ServerGrab grab(s);
    s.syncScreen();
    Resources res = s.resources();
    if (!res)
        return DisplayChangeResult::Failed;
    return body(call, res.get());
}

// The device's modes, and the mode in force, read from the server.
Noticed<std::vector<ModeRecord>> readModes(Session &s)
{
    if (!s.usable())
        return {};
    Call call(s, Sends::RepliedRequestsOnly);
    const uint64_t notices = s.notices(); // any notice from here on makes the reading old
    Resources res = s.resources();
    if (!res)
        return {};
    Device device = currentDevice(s, *res);
    if (call.failed())
        return {};
    if (!device.info)
        return {{}, notices}; // no device is an answer too, until a notice says otherwise
    std::vector<ModeTiming> table;
    table.reserve(static_cast<size_t>(res->nmode));
    for (int i = 0; i < res->nmode; ++i)
        table.push_back(timingOf(res->modes[i]));
    const std::vector<uint64_t> ids(device.info->modes, device.info->modes + device.info->nmode);
    return {listModes(device.output, ids, table, s.bitsPerPixel()), notices};
}

Noticed<CurrentDisplayMode> readCurrent(Session &s)
{
    if (!s.usable())
        return {};
    Call call(s, Sends::RepliedRequestsOnly);
    const uint64_t notices = s.notices();
    Resources res = s.resources();
    if (!res)
        return {};
    Device device = currentDevice(s, *res);
    CrtcInfo crtc;
    if (device.info && device.info->crtc != 0)
        crtc.reset(XRRGetCrtcInfo(s.display(), res.get(), device.info->crtc));
    if (call.failed())
        return {};
    if (!crtc || crtc->mode == 0)
        return {{}, notices};
    const XRRModeInfo *mode = findMode(*res, crtc->mode);
    return {mode ? currentValues(timingOf(*mode), s.bitsPerPixel()) : CurrentDisplayMode{},
            notices};
}

} // namespace

std::optional<int32_t> XBitsPerPixel(const std::string &displayName)
{
    const Session s(displayName);
    if (!s.usable())
        return std::nullopt;
    return s.bitsPerPixel();
}

XrandrDisplayDriver::XrandrDisplayDriver(const std::string &displayName)
    : m_opening([this, displayName] {
          m_opened = std::make_unique<Session>(displayName);
          // The first readings too: the program asks for both as soon as its window is built.
          m_modes.take(readModes(*m_opened));
          m_current.take(readCurrent(*m_opened));
      })
{
}

XrandrDisplayDriver::~XrandrDisplayDriver()
{
    session(); // the connection is closed here, not on the opening thread
}

Session &XrandrDisplayDriver::session() const
{
    if (!m_session) {
        m_opening.join();
        m_session = std::move(m_opened);
    }
    return *m_session;
}

bool XrandrDisplayDriver::isUsable() const
{
    return session().usable();
}

std::optional<uint64_t> XrandrDisplayDriver::noticesNow()
{
    Session &s = session();
    if (!s.usable())
        return std::nullopt;
    Call call(s, Sends::RepliedRequestsOnly);
    s.syncScreen();
    if (call.failed())
        return std::nullopt;
    return s.notices();
}

void XrandrDisplayDriver::forgetReadings()
{
    m_modes.forget();
    m_current.forget();
}

bool XrandrDisplayDriver::enumerateMode(int32_t modeNumber, ModeRecord &record)
{
    if (modeNumber < 0)
        return false;
    Session &s = session(); // first: the opening thread writes the first reading until it ends
    std::vector<ModeRecord> &modes = m_modes.last();
    if (modeNumber == 0 || !m_modesAsked) {
        m_modesAsked = true;
        m_modes.get([this] { return noticesNow(); }, [&s] { return readModes(s); });
    }
    if (!s.usable())
        modes.clear(); // the server has gone since the reading
    if (static_cast<size_t>(modeNumber) >= modes.size())
        return false;
    record = modes[static_cast<size_t>(modeNumber)];
    return true;
}

CurrentDisplayMode XrandrDisplayDriver::currentMode()
{
    Session &s = session(); // first, as above
    if (!s.usable())
        return {};
    return m_current.get([this] { return noticesNow(); }, [&s] { return readCurrent(s); });
}

DisplayChangeResult XrandrDisplayDriver::changeMode(const ModeRecord &record)
{
    if (!session().usable())
        return DisplayChangeResult::Failed;
    const ListedMode *listed = listedMode(record);
    if (!listed || !fitsXid(listed->outputId) || !fitsXid(listed->timing.id))
        return DisplayChangeResult::BadMode;

    Session &s = session();
    forgetReadings();
    return underGrab(
        s, [&](Call &call, XRRScreenResources *res) { return switchMode(s, call, res, *listed); });
}

namespace
{

// A change of the listed mode's output to that mode, inside underGrab.
DisplayChangeResult switchMode(Session &s, Call &call, XRRScreenResources *res,
                               const ListedMode &listed)
{
    Display *dpy = s.display();

    // The very mode that was listed, still offered by its output.
    const auto output = static_cast<RROutput>(listed.outputId);
    const auto modeId = static_cast<RRMode>(listed.timing.id);
    if (!contains(res->outputs, res->noutput, output))
        return DisplayChangeResult::BadMode;
    OutputInfo out(XRRGetOutputInfo(dpy, res, output));
    if (!out)
        return s.dead() ? DisplayChangeResult::Failed : DisplayChangeResult::BadMode;
    const XRRModeInfo *mode = findMode(*res, modeId);
    if (!contains(out->modes, out->nmode, modeId) || !mode || timingOf(*mode) != listed.timing)
        return DisplayChangeResult::BadMode;

    // The output's CRTC, or a free one it can use.
    RRCrtc crtcId = out->crtc;
    CrtcInfo crtc;
    if (crtcId != 0) {
        crtc.reset(XRRGetCrtcInfo(dpy, res, crtcId));
    } else {
        for (int i = 0; i < out->ncrtc && !crtc; ++i) {
            CrtcInfo candidate(XRRGetCrtcInfo(dpy, res, out->crtcs[i]));
            if (candidate && candidate->noutput == 0) {
                crtcId = out->crtcs[i];
                crtc = std::move(candidate);
            }
        }
    }
    if (!crtc || call.failed())
        return refusal(s);

    const bool inUse = out->crtc != 0;
    const Rotation rotation = inUse ? crtc->rotation : static_cast<Rotation>(RR_Rotate_0);
    const int x = inUse ? crtc->x : 0;
    const int y = inUse ? crtc->y : 0;
    std::vector<RROutput> outputs;
    if (inUse)
        outputs.assign(crtc->outputs, crtc->outputs + crtc->noutput);
    else
        outputs.push_back(output);

    // Every lit CRTC once this one shows the new mode.
    std::vector<Area> lit{areaOf(x, y, mode->width, mode->height, rotation)};
    for (int i = 0; i < res->ncrtc; ++i) {
        if (res->crtcs[i] == crtcId)
            continue;
        CrtcInfo other(XRRGetCrtcInfo(dpy, res, res->crtcs[i]));
        if (other && other->mode != 0)
            lit.push_back({other->x, other->y, other->width, other->height});
    }
    ScreenLimits limits;
    if (!XRRGetScreenSizeRange(dpy, s.root(), &limits.minWidthPx, &limits.minHeightPx,
                               &limits.maxWidthPx, &limits.maxHeightPx) ||
        call.failed())
        return refusal(s);

    const ScreenSize now = s.screenSize();
    const ScreenPlan plan = planSwitch(now, limits, lit);
    if (!plan.fits)
        return DisplayChangeResult::Refused;
    const bool grown = plan.grown != now;
    if (grown && !s.setScreenSize(plan.grown, call.trap()))
        return refusal(s);

    const int errorsBefore = call.trap().error();
    const Status status = XRRSetCrtcConfig(dpy, res, crtcId, CurrentTime, x, y, modeId, rotation,
                                           outputs.data(), static_cast<int>(outputs.size()));
    XSync(dpy, False);
    if (s.dead())
        return DisplayChangeResult::Failed;
    if (status != RRSetConfigSuccess || call.trap().error() != errorsBefore) {
        if (grown)
            s.setScreenSize(now, call.trap());
        return DisplayChangeResult::Refused;
    }

    // Should the server refuse the shrink, the mode is in force all the same, on a screen larger
    // than needed.
    if (plan.target != plan.grown)
        s.setScreenSize(plan.target, call.trap());
    return DisplayChangeResult::Successful;
}

} // namespace

DisplayConfiguration XrandrDisplayDriver::captureConfiguration()
{
    if (!session().usable())
        return {};
    Session &s = session();
    Call call(s, Sends::RepliedRequestsOnly);
    s.syncScreen();
    Resources res = s.resources();
    if (!res)
        return {};
    Arrangement config;
    config.screen = s.screenSize();
    for (int i = 0; i < res->ncrtc; ++i) {
        CrtcInfo crtc(XRRGetCrtcInfo(s.display(), res.get(), res->crtcs[i]));
        if (!crtc)
            return {};
        Arrangement::Head head;
        head.crtcId = res->crtcs[i];
        head.modeId = crtc->mode;
        head.xPx = crtc->x;
        head.yPx = crtc->y;
        head.rotation = crtc->rotation;
        head.outputIds.assign(crtc->outputs, crtc->outputs + crtc->noutput);
        config.heads.push_back(std::move(head));
    }
    if (call.failed())
        return {};
    return {true, DriverToken::of(std::move(config))};
}

DisplayChangeResult XrandrDisplayDriver::restoreConfiguration(const DisplayConfiguration &config)
{
    const Arrangement *arrangement = config.driver.as<Arrangement>();
    if (!session().usable() || !config.valid || !arrangement)
        return DisplayChangeResult::Failed;
    Session &s = session();
    forgetReadings();
    return underGrab(s, [&](Call &call, XRRScreenResources *res) {
        return restoreHeads(s, call, res, *arrangement);
    });
}

namespace
{

// Putting a captured configuration back, inside underGrab.
DisplayChangeResult restoreHeads(Session &s, Call &call, XRRScreenResources *res,
                                 const Arrangement &config)
{
    Display *dpy = s.display();

    // Every id must still exist, or nothing is touched.
    for (const Arrangement::Head &head : config.heads) {
        if (!fitsXid(head.crtcId) || !contains(res->crtcs, res->ncrtc, head.crtcId))
            return DisplayChangeResult::BadMode;
        if (head.modeId != 0 && (!fitsXid(head.modeId) || !findMode(*res, head.modeId)))
            return DisplayChangeResult::BadMode;
        for (uint64_t id : head.outputIds)
            if (!fitsXid(id) || !contains(res->outputs, res->noutput, id))
                return DisplayChangeResult::BadMode;
    }

    const ScreenSize now = s.screenSize();
    const ScreenPlan plan = planRestore(now, config.screen);
    if (!plan.fits)
        return DisplayChangeResult::BadMode;
    if (plan.grown != now && !s.setScreenSize(plan.grown, call.trap()))
        return refusal(s);

    // Heads that go dark first, so that an output they hold is free for the others.
    DisplayChangeResult result = DisplayChangeResult::Successful;
    for (int pass = 0; pass < 2 && !s.dead(); ++pass) {
        for (const Arrangement::Head &head : config.heads) {
            if ((pass == 0) != (head.modeId == 0))
                continue;
            std::vector<RROutput> outputs(head.outputIds.begin(), head.outputIds.end());
            const int errorsBefore = call.trap().error();
            const Status status = XRRSetCrtcConfig(
                dpy, res, static_cast<RRCrtc>(head.crtcId), CurrentTime, head.xPx, head.yPx,
                static_cast<RRMode>(head.modeId), static_cast<Rotation>(head.rotation),
                outputs.empty() ? nullptr : outputs.data(), static_cast<int>(outputs.size()));
            XSync(dpy, False);
            if ((status != RRSetConfigSuccess || call.trap().error() != errorsBefore) &&
                result == DisplayChangeResult::Successful)
                result = DisplayChangeResult::Refused;
        }
    }
    if (s.dead())
        return DisplayChangeResult::Failed;

    if (plan.target != plan.grown && !s.setScreenSize(plan.target, call.trap()) &&
        result == DisplayChangeResult::Successful)
        result = refusal(s);
    return result;
}

} // namespace

bool XrandrDisplayDriver::allowsModeChanges()
{
    Session &s = session();
    if (!s.usable())
        return true;
    Call call(s, Sends::RepliedRequestsOnly);
    return !s.fakesModeChanges();
}

std::optional<int64_t> XrandrDisplayDriver::refreshMilliHz(const ModeRecord &record) const
{
    const ListedMode *listed = listedMode(record);
    if (!listed)
        return std::nullopt;
    return xrandr::refreshMilliHz(listed->timing);
}

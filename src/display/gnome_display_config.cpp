/*
 * Turns a snapshot of the desktop's monitors into the records and values the display port hands
 * out, and turns a chosen record back into a layout to apply. Everything here works on the State
 * passed in and keeps nothing between calls. A record carries its connector and mode id in its
 * token, and these are looked up again in the State given when a switch is planned, so a mode that
 * has since gone is noticed. Planning edits a copy of the layout in force, which leaves the other
 * outputs' modes as they were.
 */
#include "gnome_display_config.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace gnome
{

namespace
{

// Matches on the connector name alone. The pointer leads into `state` and is good only while that
// snapshot lives unchanged; the same holds for the mode lookups below.
const Monitor *findMonitor(const State &state, const std::string &connector)
{
    for (const Monitor &m : state.monitors)
        if (m.identity.connector == connector)
            return &m;
    return nullptr;
}

const Mode *findMode(const Monitor &monitor, const std::string &id)
{
    for (const Mode &m : monitor.modes)
        if (m.id == id)
            return &m;
    return nullptr;
}

const Mode *currentModeOf(const Monitor &monitor)
{
    for (const Mode &m : monitor.modes)
        if (m.current)
            return &m;
    return nullptr;
}

// The logical monitor's size as mutter lays it out: the mode turned by the transform (odd ones
// turn by 90 or 270 degrees), over the scale in the logical layout.
struct Size {
    // 64 bits wide, so that adding a size to a 32-bit position cannot overflow.
    int64_t width = 0;
    int64_t height = 0;
};
// In the logical layout a 3840 x 2160 mode with transform 1 and scale 1.5 is swapped to 2160 x
// 3840, then divided to 1440 x 2560. In other layouts the scale is ignored.
Size laidOutSize(const Mode &mode, uint32_t transform, double scale, uint32_t layoutMode)
{
    int64_t w = mode.widthPx, h = mode.heightPx;
    if (transform % 2 == 1)
        std::swap(w, h);
    if (layoutMode == LayoutLogical && scale > 0) {
        w = std::llround(static_cast<double>(w) / scale);
        h = std::llround(static_cast<double>(h) / scale);
    }
    return {w, h};
}

// Scales are floating point, so equality is taken within a millionth. A mode with an empty scale
// list offers none.
bool offersScale(const Mode &mode, double scale)
{
    return std::any_of(mode.supportedScales.begin(), mode.supportedScales.end(),
                       [scale](double s) { return std::fabs(s - scale) < 1e-6; });
}

int32_t clampedShift(int32_t at, int64_t by)
{
    const int64_t moved = static_cast<int64_t>(at) + by;
    return static_cast<int32_t>(std::clamp<int64_t>(moved, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

} // namespace

// The first primary logical monitor that has a monitor wins, otherwise the first that has one.
// Where several monitors share it, the first of them stands for the device. Null when there is
// none, or when its connector is not among the state's monitors.
const Monitor *currentDevice(const State &state)
{
    const LogicalMonitor *chosen = nullptr;
    for (const LogicalMonitor &l : state.logicalMonitors)
        if (l.primary && !l.monitors.empty()) {
            chosen = &l;
            break;
        }
    if (!chosen)
        for (const LogicalMonitor &l : state.logicalMonitors)
            if (!l.monitors.empty()) {
                chosen = &l;
                break;
            }
    return chosen ? findMonitor(state, chosen->monitors.front().connector) : nullptr;
}

int32_t wholeHz(double refreshHz)
{
    // NaN, negative or absurd rates are no rate at all.
    if (!(refreshHz > 0) || refreshHz > 1e6)
        return 0;
    // 59.951 gives 60. The upper bound above keeps the result well inside int32_t.
    return static_cast<int32_t>(std::lround(refreshHz));
}

std::vector<ModeRecord> listModes(const State &state, int32_t bitsPerPixel)
{
    std::vector<ModeRecord> records;
    const Monitor *device = currentDevice(state);
    if (!device)
        return records;
    for (const Mode &m : device->modes) {
        ModeRecord r;
        r.dmSize = ModeRecordSize;
        r.dmBitsPerPel = bitsPerPixel;
        r.dmPelsWidth = m.widthPx;
        r.dmPelsHeight = m.heightPx;
        r.dmDisplayFrequency = wholeHz(m.refreshHz);
        // The token keeps the id and the unrounded rate, because 59.94 and 60 Hz modes of one size
        // have the same four values in their records.
        r.driver = DriverToken::of(ListedMode{device->identity.connector, m.id, m.refreshHz});
        records.push_back(std::move(r));
    }
    return records;
}

CurrentDisplayMode currentValues(const State &state, int32_t bitsPerPixel)
{
    const Monitor *device = currentDevice(state);
    const Mode *mode = device ? currentModeOf(*device) : nullptr;
    if (!mode)
        return {};
    return {mode->widthPx, mode->heightPx, bitsPerPixel, wholeHz(mode->refreshHz)};
}

// Null when the token is empty or holds another adapter's type. The pointer stays good while a
// copy of the token lives.
const ListedMode *listedMode(const ModeRecord &record)
{
    return record.driver.as<ListedMode>();
}

// All or nothing: one monitor without a known current mode makes the whole result empty. Otherwise
// entry i describes logical monitor i, and planSwitch relies on that shared index.
Layout layoutInForce(const State &state)
{
    Layout layout;
    for (const LogicalMonitor &l : state.logicalMonitors) {
        LogicalAssignment a{l.xPx, l.yPx, l.scale, l.transform, l.primary, {}};
        for (const MonitorIdentity &identity : l.monitors) {
            const Monitor *monitor = findMonitor(state, identity.connector);
            const Mode *mode = monitor ? currentModeOf(*monitor) : nullptr;
            if (!mode)
                return {};
            a.monitors.push_back({identity.connector, mode->id});
        }
        layout.push_back(std::move(a));
    }
    return layout;
}

SwitchPlan planSwitch(const State &state, const ListedMode &listed)
{
    const Monitor *monitor = findMonitor(state, listed.connector);
    const Mode *target = monitor ? findMode(*monitor, listed.modeId) : nullptr;
    if (!target)
        return {DisplayChangeResult::BadMode, {}};

    SwitchPlan plan{DisplayChangeResult::Successful, layoutInForce(state)};
    // The list's size stands for "not found"; it also ends the outer loop at the first logical
    // monitor holding the connector.
    size_t at = state.logicalMonitors.size();
    for (size_t i = 0; i < state.logicalMonitors.size() && at == state.logicalMonitors.size(); ++i)
        for (const MonitorIdentity &identity : state.logicalMonitors[i].monitors)
            if (identity.connector == listed.connector)
                at = i;
    const Mode *was = currentModeOf(*monitor);
    if (plan.layout.empty() || at == state.logicalMonitors.size() || !was)
        return {DisplayChangeResult::Refused, {}};

    LogicalAssignment &changed = plan.layout[at];
    for (MonitorAssignment &m : changed.monitors)
        if (m.connector == listed.connector)
            m.modeId = listed.modeId;
    // The scale in force is kept if the new mode offers it. Otherwise the mode's preferred scale
    // replaces it, provided the mode lists that one; failing both, the scale stays.
    if (!offersScale(*target, changed.scale) && offersScale(*target, target->preferredScale))
        changed.scale = target->preferredScale;

    // Read from the state, not the plan, whose scale may just have changed: the old edges must
    // come from the old scale.
    const LogicalMonitor &before = state.logicalMonitors[at];
    const Size from = laidOutSize(*was, before.transform, before.scale, state.layoutMode);
    const Size to = laidOutSize(*target, changed.transform, changed.scale, state.layoutMode);
    const int64_t right = static_cast<int64_t>(before.xPx) + from.width;
    const int64_t bottom = static_cast<int64_t>(before.yPx) + from.height;
    for (size_t i = 0; i < plan.layout.size(); ++i) {
        if (i == at)
            continue;
        LogicalAssignment &other = plan.layout[i];
        // Only outputs starting at or beyond the old edge move, each axis on its own. Going from
        // 1920 to 1280 wide at x 0, a neighbour at 1920 moves by -640 to 1280, while one at 1000
        // stays.
        if (other.xPx >= right)
            other.xPx = clampedShift(other.xPx, to.width - from.width);
        if (other.yPx >= bottom)
            other.yPx = clampedShift(other.yPx, to.height - from.height);
    }
    return plan;
}

// Checks only that each connector and mode id still exists; positions and scales are not looked
// at. An empty layout, which is also what layoutInForce gives on failure, counts as BadMode.
DisplayChangeResult checkLayout(const State &state, const Layout &layout)
{
    if (layout.empty())
        return DisplayChangeResult::BadMode;
    for (const LogicalAssignment &l : layout)
        for (const MonitorAssignment &m : l.monitors) {
            const Monitor *monitor = findMonitor(state, m.connector);
            if (!monitor || !findMode(*monitor, m.modeId))
                return DisplayChangeResult::BadMode;
        }
    return DisplayChangeResult::Successful;
}

Answer classifyError(const std::string &errorName, const std::string &message)
{
    const std::string dbus = "org.freedesktop.DBus.Error.";
    // The same error name covers an outdated request and a denied one, so only the message text
    // tells them apart.
    if (errorName == dbus + "AccessDenied")
        return message.find("stale") != std::string::npos ? Answer::Stale : Answer::Refused;
    // rfind with position 0 is a prefix test: the words must open the message, not merely occur in
    // it.
    if (errorName == dbus + "InvalidArgs")
        return message.rfind("Invalid mode", 0) == 0 || message.rfind("Invalid connector", 0) == 0
                   ? Answer::BadMode
                   : Answer::Refused;
    // Errors of the way there, not of mutter's judgement.
    for (const char *name : {"NoReply", "Timeout", "TimedOut", "ServiceUnknown", "NameHasNoOwner",
                             "Disconnected", "NoServer", "UnknownMethod", "UnknownObject",
                             "UnknownInterface", "NoMemory", "LimitsExceeded"})
        if (errorName == dbus + name)
            return Answer::Failed;
    if (errorName.empty())
        return Answer::Failed;
    return Answer::Refused;
}

} // namespace gnome

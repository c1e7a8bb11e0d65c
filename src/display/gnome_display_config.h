#pragma once

// What the GNOME driver computes from mutter's display configuration, apart from the bus: the
// state mutter reports, the current display device in it, the records of its modes, and the
// arrangements sent back to mutter for a switch or a restore. No Qt or bus header here, so the
// tests need no bus.
#include "display_port.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace gnome
{

// A monitor as mutter names it: connector, vendor, product, serial.
struct MonitorIdentity {
    std::string connector;
    std::string vendor;
    std::string product;
    std::string serial;

    bool operator==(const MonitorIdentity &) const = default;
};

struct Mode {
    std::string id; // "1024x768@60.004": what mutter takes back
    int32_t widthPx = 0;
    int32_t heightPx = 0;
    double refreshHz = 0;
    double preferredScale = 1;
    std::vector<double> supportedScales;
    bool current = false;
    bool preferred = false;

    bool operator==(const Mode &) const = default;
};

struct Monitor {
    MonitorIdentity identity;
    std::vector<Mode> modes; // in mutter's order

    bool operator==(const Monitor &) const = default;
};

struct LogicalMonitor {
    int32_t xPx = 0;
    int32_t yPx = 0;
    double scale = 1;
    uint32_t transform = 0;
    bool primary = false;
    std::vector<MonitorIdentity> monitors;

    bool operator==(const LogicalMonitor &) const = default;
};

// Mutter's layout modes: logical monitors sized in logical pixels (the mode over the scale) or
// in physical ones.
inline constexpr uint32_t LayoutLogical = 1;
inline constexpr uint32_t LayoutPhysical = 2;

// What GetCurrentState answers.
struct State {
    uint32_t serial = 0;
    std::vector<Monitor> monitors;
    std::vector<LogicalMonitor> logicalMonitors;
    uint32_t layoutMode = LayoutLogical;

    bool operator==(const State &) const = default;
};

// What ApplyMonitorsConfig takes: each logical monitor with the mode of each of its monitors.
struct MonitorAssignment {
    std::string connector;
    std::string modeId;

    bool operator==(const MonitorAssignment &) const = default;
};
struct LogicalAssignment {
    int32_t xPx = 0;
    int32_t yPx = 0;
    double scale = 1;
    uint32_t transform = 0;
    bool primary = false;
    std::vector<MonitorAssignment> monitors;

    bool operator==(const LogicalAssignment &) const = default;
};
using Layout = std::vector<LogicalAssignment>;

// The token of a listed mode: its monitor and mutter's id of the mode, and the exact rate.
struct ListedMode {
    std::string connector;
    std::string modeId;
    double refreshHz = 0;

    bool operator==(const ListedMode &) const = default;
};

// The token of a captured configuration: every logical monitor as it was.
struct Arrangement {
    Layout layout;

    bool operator==(const Arrangement &) const = default;
};

// The current display device: the monitor of the primary logical monitor (else of the first
// logical monitor); null when no monitor is lit.
const Monitor *currentDevice(const State &state);

// A rate in whole Hz, rounded; 0 (the hardware default) for a rate mutter does not know.
int32_t wholeHz(double refreshHz);

// The records of the device's modes in mutter's order, each with `bitsPerPixel`.
std::vector<ModeRecord> listModes(const State &state, int32_t bitsPerPixel);

// The four values of the device's current mode; all zero when it has none.
CurrentDisplayMode currentValues(const State &state, int32_t bitsPerPixel);

// The driver's token of a record it listed; null for any other record.
const ListedMode *listedMode(const ModeRecord &record);

// Every logical monitor as it is, each monitor on its current mode; empty when a lit monitor has
// no current mode mutter reports.
Layout layoutInForce(const State &state);

struct SwitchPlan {
    // Anything but Successful: nothing is to be sent.
    DisplayChangeResult result = DisplayChangeResult::Successful;
    Layout layout;
};

// The layout in force with the listed mode's monitor on that mode. Its logical monitor keeps its
// position, scale (the mode's preferred one where the old scale does not fit it) and transform;
// logical monitors beyond its right or bottom edge move with that edge, so the layout keeps its
// shape; all else stays. BadMode when the monitor or the mode is gone, Refused when the monitor
// is not lit.
SwitchPlan planSwitch(const State &state, const ListedMode &mode);

// Successful when every monitor and mode of `layout` is still offered; BadMode otherwise.
DisplayChangeResult checkLayout(const State &state, const Layout &layout);

// What an error answer of mutter (or of the bus on its way) means for a change.
enum class Answer {
    Stale,   // the serial was old: read again and retry
    BadMode, // the monitor or the mode named is not offered
    Refused, // mutter declined the configuration, or a policy forbids changes
    Failed,  // no answer: the bus, or mutter, has gone or does not answer
};
Answer classifyError(const std::string &errorName, const std::string &message);

} // namespace gnome

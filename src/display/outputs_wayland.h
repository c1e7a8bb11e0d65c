#pragma once

// What the Wayland adapter knows about a compositor's outputs, in one shape for every desktop
// API: the heads with their modes, and a way to ask for a new state. Each API (KDE Plasma's
// output devices, the wlroots output manager, plain wl_output) fills it from its own events.
// Only the adapter's own files include this header.
#include "connection_wayland.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace wayland
{

// wl_fixed_t of 1.0.
inline constexpr int32_t ScaleOne = 256;

// A mode as the compositor announced it.
struct Mode {
    // The driver's own number for the compositor's mode object, unique in the process while the
    // object lives; 0 for a size and rate that no listed mode has (a custom mode).
    uint64_t serial = 0;
    int32_t widthPx = 0;
    int32_t heightPx = 0;
    int32_t refreshMilliHz = 0; // 0: unknown

    bool operator==(const Mode &) const = default;
};

struct Placement {
    int32_t xPx = 0;
    int32_t yPx = 0;
    int32_t transform = 0;    // wl_output's transform numbers
    int32_t scale = ScaleOne; // wl_fixed_t

    bool operator==(const Placement &) const = default;
};

// One output as the driver sees it.
struct Head {
    std::string name;
    bool enabled = false;
    std::vector<Mode> modes;    // the fixed modes, in the compositor's order
    uint64_t currentMode = 0;   // serial of the listed mode in force; 0: none of them
    std::optional<Mode> custom; // lit at a size and rate that no listed mode has
    Placement placement;
    uint32_t priority = 0; // KDE's output order, 1 first; 0: not in it, or no such order

    // The mode in force: a listed one, else the custom one; null when none is known.
    const Mode *current() const;
    const Mode *mode(uint64_t serial) const;

    bool operator==(const Head &) const = default;
};

// The state one head is asked to take; what is unset stays as it is.
struct Setting {
    std::string name;
    std::optional<bool> enabled;
    std::optional<Mode> mode; // a listed mode by its serial, or (serial 0) a custom size and rate
    std::optional<std::pair<int32_t, int32_t>> position;
    std::optional<int32_t> transform;
    std::optional<int32_t> scale;
    std::optional<uint32_t> priority;
};

enum class Answer {
    Succeeded,
    Failed,    // the compositor refused the state
    Cancelled, // the outputs changed meanwhile; the state was not tried
    NoAnswer,  // none before the deadline
    Lost,      // the connection failed
};

// One desktop API's view of the outputs, kept up to date by the events it dispatches.
class Outputs
{
public:
    virtual ~Outputs() = default;

    // Every head as last dispatched, in the compositor's order.
    virtual std::vector<Head> heads() const = 0;
    // The head of the current display device; empty when none is lit.
    virtual std::string deviceName() const;
    // False where the API gives no way to change the outputs.
    virtual bool configurable() const = 0;
    // Sends one configuration with `settings` and waits for the compositor's answer.
    virtual Answer configure(const std::vector<Setting> &settings, Clock::time_point deadline) = 0;
};

// Each API on a connection whose registry has been read: KDE Plasma's output devices and output
// management, the wlroots output manager, and wl_output alone (read only).
std::unique_ptr<Outputs> kdeOutputs(Connection &connection);
std::unique_ptr<Outputs> wlrootsOutputs(Connection &connection);
std::unique_ptr<Outputs> wlOutputs(Connection &connection);

// The driver's number for a new mode object.
uint64_t nextModeSerial();

} // namespace wayland

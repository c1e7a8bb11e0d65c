#pragma once

#include "display_port.h"
#include "gnome_display_config.h"

#include <QDBusConnection>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

// How long the driver waits for mutter, in milliseconds. The driver is opened off the window's
// thread and may wait longer there; every later reading runs on the window's thread and must not
// hold it; a switch runs between the two boxes of a change, where the user waits for it anyway.
struct GnomeDisplayLimits {
    int openMs = 1000;
    int readMs = 50;
    int switchMs = 3000;
};

// The display port on GNOME (mutter, on X11 and Wayland alike) through mutter's display
// configuration on the session bus. The rules are documented at the top of
// display_driver_gnome_qt.cpp.
class GnomeDisplayDriver : public DisplayPort
{
public:
    // Reads mutter's state once (within limits.openMs) on the thread that constructs it.
    // `bitsPerPixel` is what every record and the mode in force carry: mutter knows no depth.
    GnomeDisplayDriver(const QDBusConnection &bus, int32_t bitsPerPixel,
                       GnomeDisplayLimits limits = {});

    GnomeDisplayDriver(const GnomeDisplayDriver &) = delete;
    GnomeDisplayDriver &operator=(const GnomeDisplayDriver &) = delete;

    // True when mutter answered at the opening.
    bool isUsable() const { return m_answered; }

    bool enumerateMode(int32_t modeNumber, ModeRecord &record) override;
    CurrentDisplayMode currentMode() override;
    DisplayChangeResult changeMode(const ModeRecord &record) override;
    DisplayConfiguration captureConfiguration() override;
    DisplayChangeResult restoreConfiguration(const DisplayConfiguration &configuration) override;
    bool allowsModeChanges() override;
    std::optional<int64_t> refreshMilliHz(const ModeRecord &record) const override;

private:
    std::optional<gnome::State> readState(int timeoutMs);
    // A reading for the window's thread: afresh, or the last one when mutter was too slow.
    std::optional<gnome::State> reading();
    // Reads mutter's state for a fresh serial, sends what `plan` makes of it with the temporary
    // method, and does both once more on a stale serial; all within the switch's limit.
    DisplayChangeResult apply(const std::function<gnome::SwitchPlan(const gnome::State &)> &plan);

    QDBusConnection m_bus;
    int32_t m_bitsPerPixel;
    GnomeDisplayLimits m_limits;
    bool m_answered = false;
    bool m_allowed = true;
    std::optional<gnome::State> m_last;        // the last state read
    std::vector<ModeRecord> m_records;         // as the last mode-0 enumeration read them
    bool m_haveRecords = false;
};

// The bus name mutter's display configuration is served under.
inline constexpr const char *GnomeDisplayConfigService = "org.gnome.Mutter.DisplayConfig";

// True when the bus has an owner of that name: one round trip to the bus, within `timeoutMs`.
bool HasGnomeDisplayConfig(const QDBusConnection &bus, int timeoutMs);

#pragma once

#include "display_port.h"

#include <memory>
#include <string>

namespace wayland
{
class Connection;
}

// The display port on a Wayland compositor, over a connection of the driver's own, whatever
// toolkit platform the program runs on. The rules are documented at the top of
// display_driver_wayland.cpp. Wayland headers stay out of this header.
class WaylandDisplayDriver : public DisplayPort
{
public:
    // Which desktop API the compositor's registry offered.
    enum class Kind {
        Plasma,   // kde_output_device_v2 with kde_output_management_v2
        Wlroots,  // zwlr_output_manager_v1
        ReadOnly, // neither: wl_output alone, and every change refused
    };

    // Takes a made connection; reads its registry and first state on a side thread.
    explicit WaylandDisplayDriver(std::unique_ptr<wayland::Connection> connection);
    ~WaylandDisplayDriver() override;
    WaylandDisplayDriver(const WaylandDisplayDriver &) = delete;
    WaylandDisplayDriver &operator=(const WaylandDisplayDriver &) = delete;

    Kind kind() const;
    // True while the connection to the compositor holds.
    bool isUsable() const;

    bool enumerateMode(int32_t modeNumber, ModeRecord &record) override;
    CurrentDisplayMode currentMode() override;
    DisplayChangeResult changeMode(const ModeRecord &record) override;
    DisplayConfiguration captureConfiguration() override;
    DisplayChangeResult restoreConfiguration(const DisplayConfiguration &configuration) override;
    bool allowsModeChanges() override;
    std::optional<int64_t> refreshMilliHz(const ModeRecord &record) const override;

private:
    struct State;
    State &state() const; // once the opening thread has finished
    std::unique_ptr<State> m_state;
};

// The driver for the Wayland compositor at `socket` (a name in XDG_RUNTIME_DIR, or a path; empty:
// WAYLAND_DISPLAY): KDE Plasma's, wlroots' or the read-only one, as its registry says. Null when
// no Wayland connection can be made (no socket named, or nobody listening on it).
std::unique_ptr<DisplayPort> OpenWaylandDisplayDriver(const std::string &socket = {});

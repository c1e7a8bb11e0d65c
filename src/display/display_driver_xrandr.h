#pragma once

#include "display_port.h"
#include "held_reading_xrandr.h"
#include "side_thread.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace xrandr
{
class Session;
}

// The bits per pixel of the root depth's pixmap format of `displayName` (empty: DISPLAY), as the
// driver gives them for every mode; nothing when the server cannot be reached.
std::optional<int32_t> XBitsPerPixel(const std::string &displayName);

// The display port on an X server through XRandR. The rules are documented at the top of
// display_driver_xrandr.cpp. X11 headers stay out of this header: their macros (None, Bool,
// Status) clash with Qt's.
class XrandrDisplayDriver : public DisplayPort
{
public:
    // Connects to `displayName` (":0", "host:1.0"); an empty name means DISPLAY from the
    // environment. Without a display, or on one without RandR 1.2, the driver lists no mode,
    // reads all-zero current values and fails every change.
    explicit XrandrDisplayDriver(const std::string &displayName = {});
    ~XrandrDisplayDriver() override;

    XrandrDisplayDriver(const XrandrDisplayDriver &) = delete;
    XrandrDisplayDriver &operator=(const XrandrDisplayDriver &) = delete;

    // True while the driver holds a live connection to a server with RandR 1.2 or later.
    bool isUsable() const;

    bool enumerateMode(int32_t modeNumber, ModeRecord &record) override;
    CurrentDisplayMode currentMode() override;
    DisplayChangeResult changeMode(const ModeRecord &record) override;
    DisplayConfiguration captureConfiguration() override;
    DisplayChangeResult restoreConfiguration(const DisplayConfiguration &configuration) override;
    bool allowsModeChanges() override;
    std::optional<int64_t> refreshMilliHz(const ModeRecord &record) const override;

private:
    // The server's count of change notices now, after one round trip; nothing when it cannot be
    // asked.
    std::optional<uint64_t> noticesNow();
    // Before a change of ours: the next readings go to the server.
    void forgetReadings();
    // The connection, once the thread that opens it has finished.
    xrandr::Session &session() const;

    // The device's modes as the last mode-0 enumeration read them, and the mode in force as last
    // read. The opening thread takes the first of each; nothing else touches them before it
    // ends. Declared before the thread, so that they exist when it starts.
    xrandr::HeldReading<std::vector<ModeRecord>> m_modes;
    bool m_modesAsked = false; // false until the first enumeration, which reads them
    xrandr::HeldReading<CurrentDisplayMode> m_current;
    // Opening the connection takes several round trips to the server: they run on a side
    // thread from construction until the driver is first used.
    mutable std::unique_ptr<xrandr::Session> m_opened; // set by the opening thread
    mutable posixio::SideThread m_opening;
    mutable std::unique_ptr<xrandr::Session> m_session;
};

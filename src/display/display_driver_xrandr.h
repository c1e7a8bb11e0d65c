#pragma once

#include "display_port.h"

#include <future>
#include <memory>
#include <string>
#include <vector>

namespace xrandr
{
class Session;
}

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
    int32_t changeMode(const ModeRecord &record) override;
    DisplayConfiguration captureConfiguration() override;
    int32_t restoreConfiguration(const DisplayConfiguration &configuration) override;

private:
    void readDevice();
    // The connection, once the thread that opens it has finished.
    xrandr::Session &session() const;

    // Opening the connection takes several round trips to the server: they run on another
    // thread from construction until the driver is first used.
    mutable std::future<std::unique_ptr<xrandr::Session>> m_opening;
    mutable std::unique_ptr<xrandr::Session> m_session;
    // The device's modes as the last mode-0 enumeration read them.
    std::vector<ModeRecord> m_reading;
    bool m_haveReading = false;
};

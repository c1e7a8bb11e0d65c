#pragma once

#include "display_port.h"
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
    int32_t changeMode(const ModeRecord &record) override;
    DisplayConfiguration captureConfiguration() override;
    int32_t restoreConfiguration(const DisplayConfiguration &configuration) override;
    bool allowsModeChanges() override;
    std::optional<int64_t> refreshMilliHz(const ModeRecord &record) const override;

private:
    // True when the server has announced no change since `notices` (its count of change
    // notices when a reading began); costs one round trip.
    bool unchangedSince(const std::optional<uint64_t> &notices);
    // Read the device's modes, and the mode in force, from the server.
    void takeModes(xrandr::Session &s);
    void takeCurrent(xrandr::Session &s);
    // Before a change of ours: the next readings go to the server.
    void forgetReadings();
    void readDevice();
    // The connection, once the thread that opens it has finished.
    xrandr::Session &session() const;

    // The device's modes as the last mode-0 enumeration read them, and the mode in force as last
    // read; each with the server's count of change notices when it was read (unset: read again).
    // The opening thread takes the first of each; nothing else touches them before it ends.
    // Declared before the thread, so that they exist when it starts.
    std::vector<ModeRecord> m_reading;
    std::optional<uint64_t> m_readingNotices;
    bool m_haveReading = false;
    CurrentDisplayMode m_current;
    std::optional<uint64_t> m_currentNotices;
    // Opening the connection takes several round trips to the server: they run on a side
    // thread from construction until the driver is first used.
    mutable std::unique_ptr<xrandr::Session> m_opened; // set by the opening thread
    mutable posixio::SideThread m_opening;
    mutable std::unique_ptr<xrandr::Session> m_session;
};

#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

// The platform's mode record in its first form ends after the refresh rate: 124 bytes, which is
// also what its size field says in every record the program hands to an enumeration.
inline constexpr uint16_t ModeRecordSize = 124;
inline constexpr std::size_t DriverRecordBytes = ModeRecordSize;

// One display mode as the catalogue keeps it. The dm fields are the ones the program sets,
// describes and matches; the rest is whatever the adapter needs to switch to exactly this mode,
// and the program never edits a record between enumerating it and switching to it.
struct ModeRecord {
    uint16_t dmSize = 0;        // set to ModeRecordSize before each enumeration
    uint16_t dmDriverExtra = 0; // no driver-private data follows the record
    int32_t dmBitsPerPel = 0;
    int32_t dmPelsWidth = 0;
    int32_t dmPelsHeight = 0;
    int32_t dmDisplayFrequency = 0; // Hz; 0 and 1 mean the hardware's default rate

    // An adapter whose platform hands out a whole mode record keeps its bytes here, to pass them
    // back unchanged at a switch (the Win32 adapter: the 124 bytes of its DEVMODEA).
    std::array<uint8_t, DriverRecordBytes> driverRecord{};

    // An adapter that names modes by ids keeps them here: the device it was listed for, the
    // mode itself, and the timing the mode had then, so that a switch can tell this very mode
    // from one that has since replaced it under the same id (the XRandR adapter).
    uint64_t driverDeviceId = 0;
    uint64_t driverModeId = 0;
    uint64_t dotClockHz = 0;
    uint32_t hTotalPx = 0;
    uint32_t vTotalLines = 0;
    uint32_t modeFlags = 0; // adapter's own scan flags (interlace, doublescan, sync polarity)

    bool operator==(const ModeRecord &) const = default;
};

// The four values of the mode in force on the current display device; all zero when no mode is
// in force or the display cannot be read.
struct CurrentDisplayMode {
    int32_t widthPx = 0;
    int32_t heightPx = 0;
    int32_t bitsPerPixel = 0;
    int32_t refreshHz = 0;

    bool operator==(const CurrentDisplayMode &) const = default;
};

// Result codes of a mode change. Callers test for Successful alone.
namespace DisplayChangeResult
{
inline constexpr int32_t Successful = 0;
inline constexpr int32_t RestartNeeded = 1; // the change takes effect only after a restart
inline constexpr int32_t Failed = -1;       // no display, or the connection to it failed
inline constexpr int32_t BadMode = -2;      // the record names no mode the device has now
inline constexpr int32_t Refused = -3;      // the device declined, or cannot really switch
} // namespace DisplayChangeResult

// The whole arrangement in force (screen size and every display controller), captured so that
// it can be put back exactly as it was.
struct DisplayConfiguration {
    struct Head {
        uint64_t driverHeadId = 0;
        uint64_t driverModeId = 0; // 0: the head drives nothing
        int32_t xPx = 0;
        int32_t yPx = 0;
        uint32_t rotation = 0;
        std::vector<uint64_t> driverDeviceIds;

        bool operator==(const Head &) const = default;
    };

    bool valid = false; // false: nothing could be read, and there is nothing to restore
    int32_t screenWidthPx = 0;
    int32_t screenHeightPx = 0;
    int32_t screenWidthMm = 0;
    int32_t screenHeightMm = 0;
    std::vector<Head> heads;
    // An adapter whose platform captures the arrangement as one mode record keeps it here.
    std::array<uint8_t, DriverRecordBytes> driverRecord{};

    bool operator==(const DisplayConfiguration &) const = default;
};

// What the mode catalogue needs from the display of the machine.
class DisplayPort
{
public:
    virtual ~DisplayPort() = default;

    // Writes mode `modeNumber` (0, 1, 2, ...) of the current display device into `record`,
    // whose dmSize the caller has set. False when the device has no such mode (or there is no
    // display); `record` is then left as it was.
    virtual bool enumerateMode(int32_t modeNumber, ModeRecord &record) = 0;

    // The mode in force on the current display device.
    virtual CurrentDisplayMode currentMode() = 0;

    // Switches the current display device to exactly the mode of `record`, for this session
    // only: nothing is written to any stored setting. Returns a DisplayChangeResult code.
    virtual int32_t changeMode(const ModeRecord &record) = 0;

    // The configuration in force, and putting a captured one back (a DisplayChangeResult code).
    virtual DisplayConfiguration captureConfiguration() = 0;
    virtual int32_t restoreConfiguration(const DisplayConfiguration &configuration) = 0;
};

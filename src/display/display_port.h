#pragma once

#include <cstdint>

// One display mode as the catalogue keeps it. The four fields are what the program describes
// and matches; the rest is whatever the adapter needs to switch to exactly this mode, and the
// program never edits a record between enumerating it and switching to it.
struct ModeRecord {
    int32_t dmBitsPerPel = 0;
    int32_t dmPelsWidth = 0;
    int32_t dmPelsHeight = 0;
    int32_t dmDisplayFrequency = 0; // Hz; 0 and 1 mean the hardware's default rate
    uint64_t driverModeId = 0;      // adapter's own identity of the mode
    bool operator==(const ModeRecord &) const = default;
};

// (Draft: the display room completes this port.)
class DisplayPort
{
public:
    virtual ~DisplayPort() = default;
};

#pragma once

// The screen sizes a change of layout passes through, shared by a mode switch and a restore:
// the screen first grows to hold both the old and the new layout (so that no display controller
// ever sticks out of it), then takes the size the new layout needs. A size other than the one in
// force keeps the screen's DPI per axis. No X header here, so the tests need no server.
#include <cstdint>
#include <vector>

namespace xrandr
{

// Rotations that turn the picture sideways, as RandR numbers them.
inline constexpr uint32_t Rotate90 = 2;
inline constexpr uint32_t Rotate270 = 8;

struct ScreenSize {
    int32_t widthPx = 0;
    int32_t heightPx = 0;
    int32_t widthMm = 0;
    int32_t heightMm = 0;

    bool operator==(const ScreenSize &) const = default;
};

// What a captured arrangement's token holds: the screen and every display controller (CRTC) as
// they were, each with its mode (0: dark), position, rotation and outputs.
struct Arrangement {
    struct Head {
        uint64_t crtcId = 0;
        uint64_t modeId = 0;
        int32_t xPx = 0;
        int32_t yPx = 0;
        uint32_t rotation = 0;
        std::vector<uint64_t> outputIds;

        bool operator==(const Head &) const = default;
    };
    ScreenSize screen;
    std::vector<Head> heads;

    bool operator==(const Arrangement &) const = default;
};

// The sizes the server accepts.
struct ScreenLimits {
    int32_t minWidthPx = 0;
    int32_t minHeightPx = 0;
    int32_t maxWidthPx = 0;
    int32_t maxHeightPx = 0;
};

// The part of the screen a lit display controller shows.
struct Area {
    int64_t xPx = 0;
    int64_t yPx = 0;
    int64_t widthPx = 0;
    int64_t heightPx = 0;
};
// The area a mode covers at (xPx, yPx); a sideways rotation swaps its width and height.
Area areaOf(int32_t xPx, int32_t yPx, uint32_t modeWidthPx, uint32_t modeHeightPx,
            uint32_t rotation);

struct ScreenPlan {
    bool fits = false; // false: the new layout needs a screen the server does not accept
    ScreenSize grown;  // holds the old and the new layout; the size in force when none is needed
    ScreenSize target; // what the new layout needs
};

// A switch: the new layout is every lit controller, the changed one in its new mode.
ScreenPlan planSwitch(const ScreenSize &now, const ScreenLimits &limits,
                      const std::vector<Area> &lit);
// A restore to a captured size, millimetres included; it fits unless the size is not positive.
ScreenPlan planRestore(const ScreenSize &now, const ScreenSize &captured);

// Millimetres for `px` pixels at the DPI that `refPx` pixels over `refMm` give; 96 DPI when
// there is no reference size. Never 0, which the server does not take.
int32_t mmFor(int64_t px, int32_t refPx, int32_t refMm);

} // namespace xrandr

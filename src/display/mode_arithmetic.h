#pragma once

// What the XRandR adapter computes from the server's answers, apart from the server: refresh
// rates from mode timings, the bits per pixel of the root depth, the records of an output's modes
// in their order, and what tells an Xwayland server. No X header here, so the tests need no
// server.
#include "display_port.h"

#include <cstdint>
#include <string>
#include <vector>

namespace xrandr
{

// Scan flags of a mode, as RandR numbers them.
inline constexpr uint32_t ModeInterlace = 0x10;
inline constexpr uint32_t ModeDoubleScan = 0x20;

// One entry of the server's mode table.
struct ModeTiming {
    uint64_t id = 0;
    uint32_t widthPx = 0;
    uint32_t heightPx = 0;
    uint64_t dotClockHz = 0;
    uint32_t hTotalPx = 0;
    uint32_t vTotalLines = 0;
    uint32_t flags = 0;
};

// Dot clock over the totals, the lines doubled for doublescan and halved for interlace (which
// counts fields), rounded to whole Hz; 0 (the hardware default) when the totals are unknown.
int32_t refreshHz(const ModeTiming &mode);

// The four values of a mode in force, width and height as the mode lists them.
CurrentDisplayMode currentValues(const ModeTiming &mode, int32_t bitsPerPixel);

struct PixmapFormat {
    int depth = 0;
    int bitsPerPixel = 0;
};
// The bits per pixel of the pixmap format for `depth` (the last one listed, should the server
// list the depth twice); 0 when it lists none.
int32_t bitsPerPixelFor(const std::vector<PixmapFormat> &formats, int depth);

// The records of an output's modes in the output's order, each resolved in the server's mode
// table; a mode the table lacks keeps only its identity and depth.
std::vector<ModeRecord> listModes(uint64_t outputId, const std::vector<uint64_t> &outputModeIds,
                                  const std::vector<ModeTiming> &table, int32_t bitsPerPixel);

// True when `mode` is still the very mode `record` was listed from.
bool sameTiming(const ModeTiming &mode, const ModeRecord &record);

// Xwayland only pretends to switch modes, separately for each client, while the screen never
// changes. It names its outputs XWAYLAND0, XWAYLAND1, ...; newer ones also carry an extension of
// that name.
bool isXwayland(bool hasXwaylandExtension, const std::vector<std::string> &outputNames);

} // namespace xrandr

#pragma once

// What the XRandR adapter computes from the server's answers, apart from the server: refresh
// rates from mode timings, the bits per pixel of the root depth, and the records of an output's
// modes in their order. No X header here, so the tests need no server.
#include "display_port.h"

#include <cstdint>
#include <optional>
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

    bool operator==(const ModeTiming &) const = default;
};

// What a listed mode's token holds: the output it was listed for and the mode as the server's
// table had it then, so that a switch can tell this very mode from one that has since replaced
// it under the same id.
struct ListedMode {
    uint64_t outputId = 0;
    ModeTiming timing;

    bool operator==(const ListedMode &) const = default;
};

// Dot clock over the totals, the lines doubled for doublescan and halved for interlace (which
// counts fields), rounded to whole Hz; 0 (the hardware default) when the totals are unknown.
int32_t refreshHz(const ModeTiming &mode);
// The same in thousandths of a hertz, unrounded to whole Hz; empty when the totals are unknown.
std::optional<int64_t> refreshMilliHz(const ModeTiming &mode);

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

// The adapter's token of a record it listed; null for any other record.
const ListedMode *listedMode(const ModeRecord &record);

} // namespace xrandr

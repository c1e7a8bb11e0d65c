/*
 * Turns the server's raw mode timings into refresh rates and ModeRecord lists. listModes() looks
 * each mode id of an output up in the mode table and copies the timing into the record along with
 * the rounded rate, and sameTiming() later compares that stored timing with a table entry. The
 * functions keep no state and work only on their arguments.
 */
#include "mode_arithmetic.h"

#include <cmath>
#include <limits>

namespace xrandr
{

int32_t refreshHz(const ModeTiming &mode)
{
    // Held as a double so that halving an odd total keeps its half: 1125 interlaced lines become
    // 562.5, and 74250000 / (2200 * 562.5) gives 60.
    double lines = mode.vTotalLines;
    if (mode.flags & ModeDoubleScan)
        lines *= 2;
    if (mode.flags & ModeInterlace)
        lines /= 2;
    if (mode.hTotalPx == 0 || lines <= 0)
        return 0;
    const double hz = static_cast<double>(mode.dotClockHz) / (mode.hTotalPx * lines);
    // Clamped before lround and the cast, as a larger rate would not fit int32_t.
    if (!(hz < static_cast<double>(std::numeric_limits<int32_t>::max())))
        return std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(std::lround(hz));
}

CurrentDisplayMode currentValues(const ModeTiming &mode, int32_t bitsPerPixel)
{
    return {static_cast<int32_t>(mode.widthPx), static_cast<int32_t>(mode.heightPx), bitsPerPixel,
            refreshHz(mode)};
}

int32_t bitsPerPixelFor(const std::vector<PixmapFormat> &formats, int depth)
{
    int32_t bits = 0;
    for (const PixmapFormat &f : formats)
        if (f.depth == depth)
            bits = f.bitsPerPixel;
    return bits;
}

std::vector<ModeRecord> listModes(uint64_t outputId, const std::vector<uint64_t> &outputModeIds,
                                  const std::vector<ModeTiming> &table, int32_t bitsPerPixel)
{
    std::vector<ModeRecord> records;
    records.reserve(outputModeIds.size());
    for (uint64_t id : outputModeIds) {
        ModeRecord r;
        r.dmSize = ModeRecordSize;
        r.dmBitsPerPel = bitsPerPixel;
        r.driverDeviceId = outputId;
        r.driverModeId = id;
        for (const ModeTiming &mode : table) {
            if (mode.id != id)
                continue;
            r.dmPelsWidth = static_cast<int32_t>(mode.widthPx);
            r.dmPelsHeight = static_cast<int32_t>(mode.heightPx);
            r.dmDisplayFrequency = refreshHz(mode);
            r.dotClockHz = mode.dotClockHz;
            r.hTotalPx = mode.hTotalPx;
            r.vTotalLines = mode.vTotalLines;
            r.modeFlags = mode.flags;
            break;
        }
        // Pushed even when the table has no such id, so the records match outputModeIds one for
        // one.
        records.push_back(r);
    }
    return records;
}

// Ids are not compared, so the caller has to pair entry and record. The exact clock and totals
// tell apart modes whose rates round to the same whole number.
bool sameTiming(const ModeTiming &mode, const ModeRecord &record)
{
    return static_cast<int32_t>(mode.widthPx) == record.dmPelsWidth &&
           static_cast<int32_t>(mode.heightPx) == record.dmPelsHeight &&
           mode.dotClockHz == record.dotClockHz && mode.hTotalPx == record.hTotalPx &&
           mode.vTotalLines == record.vTotalLines && mode.flags == record.modeFlags;
}

bool isXwayland(bool hasXwaylandExtension, const std::vector<std::string> &outputNames)
{
    if (hasXwaylandExtension)
        return true;
    // rfind with position 0 tests for the prefix only; a name holding the word further on does not
    // count.
    for (const std::string &name : outputNames)
        if (name.rfind("XWAYLAND", 0) == 0)
            return true;
    return false;
}

} // namespace xrandr

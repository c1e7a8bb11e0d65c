/*
 * Computes refresh rates from mode timings and lists an output's modes as records that carry a
 * driver token. exactHz() holds the one formula, which refreshHz() rounds to whole Hz and
 * refreshMilliHz() to thousandths. listModes() puts the whole table entry into the token, and
 * listedMode() gets it back from a record.
 */
#include "mode_arithmetic_xrandr.h"

#include <cmath>
#include <limits>

namespace xrandr
{

namespace
{

// Dot clock over the totals; empty when the totals are unknown.
std::optional<double> exactHz(const ModeTiming &mode)
{
    double lines = mode.vTotalLines;
    if (mode.flags & ModeDoubleScan)
        lines *= 2;
    if (mode.flags & ModeInterlace)
        lines /= 2;
    // Tested before the division; a zero line total is still zero after the doubling or halving
    // above.
    if (mode.hTotalPx == 0 || lines <= 0)
        return std::nullopt;
    return static_cast<double>(mode.dotClockHz) / (mode.hTotalPx * lines);
}

} // namespace

int32_t refreshHz(const ModeTiming &mode)
{
    const std::optional<double> hz = exactHz(mode);
    if (!hz)
        return 0;
    if (!(*hz < static_cast<double>(std::numeric_limits<int32_t>::max())))
        return std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(std::lround(*hz));
}

// Scaled before rounding, so the fraction survives: 65000000 / (1344 * 806) is about 60.00384 Hz,
// which gives 60004 here and 60 from refreshHz().
std::optional<int64_t> refreshMilliHz(const ModeTiming &mode)
{
    const std::optional<double> hz = exactHz(mode);
    if (!hz)
        return std::nullopt;
    const double milli = *hz * 1000.0;
    // The int64_t maximum becomes 2^63 as a double, so the strict comparison lets through only
    // values llround can return.
    if (!(milli < static_cast<double>(std::numeric_limits<int64_t>::max())))
        return std::numeric_limits<int64_t>::max();
    return std::llround(milli);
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
        ListedMode listed{outputId, ModeTiming{}};
        // Set ahead of the search, so a mode the table lacks still has its id in the token.
        listed.timing.id = id;
        for (const ModeTiming &mode : table) {
            if (mode.id != id)
                continue;
            r.dmPelsWidth = static_cast<int32_t>(mode.widthPx);
            r.dmPelsHeight = static_cast<int32_t>(mode.heightPx);
            r.dmDisplayFrequency = refreshHz(mode);
            listed.timing = mode;
            break;
        }
        // Made after the search, so that the token carries the timing found there.
        r.driver = DriverToken::of(listed);
        records.push_back(std::move(r));
    }
    return records;
}

const ListedMode *listedMode(const ModeRecord &record)
{
    return record.driver.as<ListedMode>();
}

} // namespace xrandr

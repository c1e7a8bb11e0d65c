/*
 * Works out screen sizes by pure arithmetic, without calling the server. Callers turn each lit
 * controller into a rectangle with areaOf, and planSwitch takes the bounds of them all;
 * planRestore starts from a captured size instead. Both set grown and target only when the plan
 * fits, so fits must be checked first.
 */
#include "screen_plan_xrandr.h"

#include <algorithm>
#include <cmath>

namespace xrandr
{

namespace
{

// `now` itself when the pixels do not change, so that an untouched screen is never set anew.
ScreenSize sized(const ScreenSize &now, int64_t widthPx, int64_t heightPx)
{
    if (widthPx == now.widthPx && heightPx == now.heightPx)
        return now;
    return {static_cast<int32_t>(widthPx), static_cast<int32_t>(heightPx),
            mmFor(widthPx, now.widthPx, now.widthMm), mmFor(heightPx, now.heightPx, now.heightMm)};
}

} // namespace

Area areaOf(int32_t xPx, int32_t yPx, uint32_t modeWidthPx, uint32_t modeHeightPx,
            uint32_t rotation)
{
    const bool sideways = (rotation & (Rotate90 | Rotate270)) != 0;
    return {xPx, yPx, sideways ? modeHeightPx : modeWidthPx, sideways ? modeWidthPx : modeHeightPx};
}

ScreenPlan planSwitch(const ScreenSize &now, const ScreenLimits &limits,
                      const std::vector<Area> &lit)
{
    // Starting at the server's minimum keeps the target acceptable even when nothing is lit.
    int64_t needW = limits.minWidthPx;
    int64_t needH = limits.minHeightPx;
    // Only right and bottom edges count: areas 1920 wide at x 0 and 1280 wide at x 1920 need 3200.
    for (const Area &a : lit) {
        needW = std::max(needW, a.xPx + a.widthPx);
        needH = std::max(needH, a.yPx + a.heightPx);
    }
    ScreenPlan plan;
    plan.fits = needW <= limits.maxWidthPx && needH <= limits.maxHeightPx;
    if (!plan.fits)
        return plan;
    // The limits check above also keeps these 64-bit values within the 32-bit fields.
    plan.grown =
        sized(now, std::max<int64_t>(now.widthPx, needW), std::max<int64_t>(now.heightPx, needH));
    plan.target = sized(now, needW, needH);
    return plan;
}

ScreenPlan planRestore(const ScreenSize &now, const ScreenSize &captured)
{
    ScreenPlan plan;
    plan.fits = captured.widthPx > 0 && captured.heightPx > 0 && captured.widthMm > 0 &&
                captured.heightMm > 0;
    if (!plan.fits)
        return plan;
    plan.grown = sized(now, std::max(now.widthPx, captured.widthPx),
                       std::max(now.heightPx, captured.heightPx));
    plan.target = captured;
    return plan;
}

int32_t mmFor(int64_t px, int32_t refPx, int32_t refMm)
{
    // With 1920 px over 508 mm, 2560 px give 677 mm.
    const double mm = (refPx > 0 && refMm > 0) ? static_cast<double>(px) * refMm / refPx
                                               : static_cast<double>(px) * 25.4 / 96.0;
    return std::max<int32_t>(1, static_cast<int32_t>(std::lround(mm)));
}

} // namespace xrandr

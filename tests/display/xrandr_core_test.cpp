// The XRandR adapter's arithmetic, screen plans, Xwayland test and held readings, fed with
// timings, layouts and answers of real servers; no X server needed.
#include "held_reading_xrandr.h"
#include "mode_arithmetic_xrandr.h"
#include "screen_plan_xrandr.h"
#include "xwayland_xrandr.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <optional>

namespace
{

using namespace xrandr;

// Leaves the id, width and height at zero, since the rates under test follow from the clock, the
// totals and the flags alone.
ModeTiming timing(uint64_t dotClockHz, uint32_t hTotal, uint32_t vTotal, uint32_t flags = 0)
{
    return {0, 0, 0, dotClockHz, hTotal, vTotal, flags};
}

TEST(ModeArithmetic, RefreshIsTheDotClockOverTheTotalsCountingFields)
{
    struct Case {
        const char *what;
        ModeTiming mode;
        int32_t hz;
    };
    // The plain rate is the clock over the product of the totals: 74250000 / (2200 * 1125) is 30.
    // Interlace doubles it to 60, and double scan halves 12576000 / (400 * 262) from 120 to 60.
    // The rounding cases stand for 59.5 and 59.49. A single interlaced line must give 200, which
    // fails if the line total is halved in whole numbers and becomes zero. A missing total gives 0
    // instead of a division by zero, and a rate too large for the result is held at its maximum.
    const Case cases[] = {
        {"1024x768 VESA", timing(65000000, 1344, 806), 60},
        {"1280x1024 at 85", timing(157500000, 1728, 1072), 85},
        {"Xwayland's 1280x1024", timing(109000000, 1712, 1063), 60},
        {"1080i counts fields", timing(74250000, 2200, 1125, ModeInterlace), 60},
        {"1080 timing without the flag", timing(74250000, 2200, 1125), 30},
        {"320x240 doublescan", timing(12576000, 400, 262, ModeDoubleScan), 60},
        {"the same without the flag", timing(12576000, 400, 262), 120},
        {"both flags cancel", timing(65000000, 1344, 806, ModeInterlace | ModeDoubleScan), 60},
        {"a half rounds up", timing(595, 1, 10), 60},
        {"just under a half rounds down", timing(5949, 1, 100), 59},
        {"Xvfb's mode has no totals", timing(0, 0, 0), 0},
        {"no horizontal total", timing(65000000, 0, 806), 0},
        {"no vertical total", timing(65000000, 1344, 0), 0},
        {"one line interlaced", timing(100, 1, 1, ModeInterlace), 200},
        {"a clock no screen has", timing(std::numeric_limits<uint64_t>::max(), 1, 1),
         std::numeric_limits<int32_t>::max()},
    };
    for (const Case &c : cases)
        EXPECT_EQ(refreshHz(c.mode), c.hz) << c.what;
}

TEST(ModeArithmetic, TheExactRateKeepsWhatWholeHertzRoundAway)
{
    // Two 1024x768 modes that both read 75 Hz.
    EXPECT_EQ(refreshMilliHz(timing(78750000, 1312, 800)), 75029);
    // 78800000 / (1312 * 802) is about 74.889 Hz, which in whole hertz would be the same 75 as the
    // mode above.
    EXPECT_EQ(refreshMilliHz(timing(78800000, 1312, 802)), 74889);
    EXPECT_EQ(refreshMilliHz(timing(74250000, 2200, 1125, ModeInterlace)), 60000);
    // Missing totals give no value here, where the rate in whole hertz gives 0.
    EXPECT_EQ(refreshMilliHz(timing(0, 0, 0)), std::nullopt);
    // The factor of 1000 would overflow 64 bits with this clock, so the result has to stop at the
    // largest value instead of wrapping round.
    EXPECT_EQ(refreshMilliHz(timing(std::numeric_limits<uint64_t>::max(), 1, 1)),
              std::numeric_limits<int64_t>::max());
}

TEST(ModeArithmetic, BitsPerPixelAreThoseOfTheRootDepthsPixmapFormat)
{
    // What Xorg with the dummy driver and Xwayland list.
    const std::vector<PixmapFormat> formats = {{1, 1},   {4, 8},   {8, 8},  {15, 16},
                                               {16, 16}, {24, 32}, {32, 32}};
    // The answer is the storage size of a pixel, not its depth: 24 bits of colour occupy 32, and a
    // depth of 4 occupies 8.
    EXPECT_EQ(bitsPerPixelFor(formats, 24), 32);
    EXPECT_EQ(bitsPerPixelFor(formats, 16), 16);
    EXPECT_EQ(bitsPerPixelFor(formats, 4), 8);
    EXPECT_EQ(bitsPerPixelFor({{24, 24}}, 24), 24); // packed 24-bit, as some old servers have
    // The depth must match exactly. Depth 30 is not in the list and gives 0, not the 32 bits of a
    // neighbouring entry.
    EXPECT_EQ(bitsPerPixelFor(formats, 30), 0);
    EXPECT_EQ(bitsPerPixelFor({}, 24), 0);
}

TEST(ModeArithmetic, ModesAreListedInTheOutputsOrderWithTheirTimings)
{
    const std::vector<ModeTiming> table = {
        {0x41, 1024, 768, 65000000, 1344, 806, 0x5},
        {0x40, 1280, 1024, 108000000, 1688, 1066, 0x5},
        {0x42, 800, 600, 40000000, 1056, 628, 0x5},
        {0x43, 1920, 1080, 74250000, 2200, 1125, 0x15}, // not on this output
    };
    // The output's order, not the table's; an id the table lacks keeps its place.
    const auto records = listModes(0x21, {0x40, 0x42, 0x99, 0x41}, table, 32);
    ASSERT_EQ(records.size(), 4u);

    // The size and rate come from the table's second row, because the output names 0x40 first:
    // 108000000 / (1688 * 1066) rounds to 60. The pixel depth is the argument given to listModes.
    ModeRecord first;
    first.dmSize = ModeRecordSize;
    first.dmBitsPerPel = 32;
    first.dmPelsWidth = 1280;
    first.dmPelsHeight = 1024;
    first.dmDisplayFrequency = 60;
    // The token carries the output's id and the full timing, so that a later switch can tell which
    // mode was meant and whether it is still the same.
    first.driver = DriverToken::of(ListedMode{0x21, table[1]});
    EXPECT_EQ(records[0], first);
    EXPECT_EQ(records[1].dmPelsWidth, 800);
    EXPECT_EQ(records[1].dmDisplayFrequency, 60);
    ASSERT_NE(listedMode(records[3]), nullptr);
    // 0x41 is first in the table but last on the output, so index 3 shows whose order is kept.
    EXPECT_EQ(listedMode(records[3])->timing.id, 0x41u);
    EXPECT_EQ(records[3].dmDisplayFrequency, 60);

    // For an id without a table row only the id and the pixel depth are known, so size and rate
    // keep the defaults of an empty record.
    ModeRecord unknown;
    unknown.dmSize = ModeRecordSize;
    unknown.dmBitsPerPel = 32;
    ModeTiming identityOnly;
    identityOnly.id = 0x99;
    unknown.driver = DriverToken::of(ListedMode{0x21, identityOnly});
    EXPECT_EQ(records[2], unknown);

    EXPECT_TRUE(listModes(0x21, {}, table, 32).empty());
}

// A mode id alone does not identify a mode, as a server may give it to another one later. The
// record therefore keeps the whole timing, and comparing timings has to notice a change in any
// field.
TEST(ModeArithmetic, ASwitchAcceptsOnlyTheTimingTheModeWasListedWith)
{
    const ModeTiming listed{0x40, 1280, 1024, 108000000, 1688, 1066, 0x5};
    const ModeRecord record = listModes(0x21, {0x40}, {listed}, 32).front();
    ASSERT_NE(listedMode(record), nullptr);
    EXPECT_EQ(listedMode(record)->timing, listed);

    // The same id, replaced by a mode that differs in any one value.
    ModeTiming changed[7];
    // Each copy departs from the listed timing in one field and keeps the id, so a comparison that
    // skips a field fails for exactly one of them.
    for (ModeTiming &t : changed)
        t = listed;
    changed[0].widthPx += 1;
    changed[1].heightPx += 1;
    changed[2].dotClockHz += 1;
    changed[3].hTotalPx += 1;
    changed[4].vTotalLines += 1;
    // One copy gains a flag and the next loses those it had, so both directions of a change in
    // flags are covered.
    changed[5].flags |= ModeInterlace;
    changed[6].flags = 0;
    for (const ModeTiming &t : changed)
        EXPECT_NE(listedMode(record)->timing, t);

    // A record some other adapter listed carries no timing of ours.
    ModeRecord foreign = record;
    // The token holds a plain int here, and the lookup must answer null, not read it as a timing.
    foreign.driver = DriverToken::of(42);
    EXPECT_EQ(listedMode(foreign), nullptr);
}

TEST(HeldReading, IsGivenAgainOnlyWhileTheServerAnnouncesNoChange)
{
    // What is done to the held reading before get() is called in a step.
    enum First { Nothing, Forget, TakeSixAt8 };
    struct Step {
        const char *what;
        First first;
        std::optional<uint64_t> countNow; // the server's count of notices; nothing: it cannot tell
        Noticed<int> afresh;              // what a reading afresh gives
        int value, reads, asks;           // what get() gives, and the reads and asks so far
    };
    // A value of 9 marks a reading that must not happen: it would show up in the result if the
    // held one were not used. With nothing held there is nothing to compare, so the server is not
    // asked. An unknown count is treated like a changed one and leads to a new reading. A reading
    // that comes without a count is handed out once but not held, so the step after it reads again
    // without asking. A reading put in with take() is checked against the count like any other.
    const Step steps[] = {
        {"the first reading asks nothing", Nothing, 7, {1, 7}, 1, 1, 0},
        {"no notice since", Nothing, 7, {9, 7}, 1, 1, 1},
        {"a notice since", Nothing, 8, {2, 8}, 2, 2, 2},
        {"no notice since the new one", Nothing, 8, {9, 8}, 2, 2, 3},
        {"a server that cannot tell", Nothing, std::nullopt, {3, 8}, 3, 3, 4},
        {"and can again", Nothing, 8, {9, 8}, 3, 3, 5},
        {"forgotten, then a reading that fails", Forget, 8, {4, std::nullopt}, 4, 4, 5},
        {"nothing held after a failed reading", Nothing, 8, {5, 8}, 5, 5, 5},
        {"a reading taken ahead", TakeSixAt8, 8, {9, 8}, 6, 5, 6},
    };
    // The object and both counters live through all steps, so each row depends on those before it
    // and the rows cannot be reordered.
    HeldReading<int> held;
    int reads = 0, asks = 0;
    for (const Step &step : steps) {
        SCOPED_TRACE(step.what);
        if (step.first == Forget)
            held.forget();
        if (step.first == TakeSixAt8)
            held.take({6, 8});
        const int value = held.get(
            [&] {
                ++asks;
                return step.countNow;
            },
            [&] {
                ++reads;
                return step.afresh;
            });
        EXPECT_EQ(value, step.value);
        EXPECT_EQ(reads, step.reads);
        EXPECT_EQ(asks, step.asks);
        // The last value is also kept for a failed reading, although that one is not held for the
        // next get().
        EXPECT_EQ(held.last(), step.value);
    }
}

TEST(Xwayland, IsKnownByItsExtensionOrItsOutputNames)
{
    struct Case {
        bool extension;
        std::vector<std::string> names;
        bool xwayland;
    };
    // Either sign is enough: the extension even with no outputs, or one matching name among
    // several. The name must begin with XWAYLAND in capitals, so a lower-case, shortened or
    // prefixed form does not count.
    const Case cases[] = {
        {false, {"DUMMY0"}, false},
        {false, {"HDMI-1", "eDP-1"}, false},
        {false, {}, false},
        {false, {"XWAYLAND0"}, true}, // Debian 12's Xwayland has no extension
        {false, {"HDMI-1", "XWAYLAND12"}, true},
        {true, {"DUMMY0"}, true},
        {true, {}, true},
        {false, {"xwayland0", "XWAYLAN", "MY-XWAYLAND0"}, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(isXwayland(c.extension, c.names), c.xwayland)
            << c.extension << " " << (c.names.empty() ? "" : c.names.back());
}

// The dummy-driver test server: 1280x1024 on 338 x 270 mm, screens 8x8 to 1920x1200.
const ScreenSize DummyScreen{1280, 1024, 338, 270};
// Smallest width and height first, then the largest; the plans below are checked against both
// ends.
const ScreenLimits DummyLimits{8, 8, 1920, 1200};

// The grown size takes the larger of the present and the new value on each axis, so that the old
// and the new layout both lie within the screen while outputs change. The target is the far edge
// of the lit areas.
TEST(ScreenPlan, ASwitchGrowsToHoldBothLayoutsThenTakesTheNewOnesSizeAtTheSameDpi)
{
    struct Case {
        const char *what;
        std::vector<Area> lit;
        ScreenSize grown;
        ScreenSize target;
    };
    // Millimetres scale with the pixels of their own axis and are rounded: 1600 * 338 / 1280 is
    // 422.5 and becomes 423, while 900 * 270 / 1024 is about 237.3 and becomes 237. The head at
    // 100,50 reaches to 900x650, so its offset counts towards the size. The 4x4 layout is raised
    // to the 8x8 minimum before its millimetres are worked out.
    const Case cases[] = {
        {"smaller", {{0, 0, 800, 600}}, DummyScreen, {800, 600, 211, 158}},
        {"larger", {{0, 0, 1920, 1200}}, {1920, 1200, 507, 316}, {1920, 1200, 507, 316}},
        {"wider but lower", {{0, 0, 1600, 900}}, {1600, 1024, 423, 270}, {1600, 900, 423, 237}},
        {"the same size", {{0, 0, 1280, 1024}}, DummyScreen, DummyScreen},
        {"never below the smallest screen", {{0, 0, 4, 4}}, DummyScreen, {8, 8, 2, 2}},
        {"another lit head keeps its place",
         {{0, 0, 640, 480}, {640, 0, 640, 1024}},
         DummyScreen,
         DummyScreen},
        {"a head placed off the origin", {{100, 50, 800, 600}}, DummyScreen, {900, 650, 238, 171}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const ScreenPlan plan = planSwitch(DummyScreen, DummyLimits, c.lit);
        EXPECT_TRUE(plan.fits);
        EXPECT_EQ(plan.grown, c.grown);
        EXPECT_EQ(plan.target, c.target);
    }
}

TEST(ScreenPlan, ASwitchBeyondTheLargestScreenDoesNotFit)
{
    EXPECT_FALSE(planSwitch(DummyScreen, DummyLimits, {{0, 0, 8192, 8192}}).fits);
    // One line over the limit is enough to refuse, even though the width fits.
    EXPECT_FALSE(planSwitch(DummyScreen, DummyLimits, {{0, 0, 1920, 1201}}).fits);
    // The other head, not the changed one, is what sticks out.
    EXPECT_FALSE(
        planSwitch(DummyScreen, DummyLimits, {{0, 0, 800, 600}, {1280, 0, 800, 600}}).fits);
    // The limit itself is still allowed.
    EXPECT_TRUE(planSwitch(DummyScreen, DummyLimits, {{0, 0, 1920, 1200}}).fits);
}

TEST(ScreenPlan, AScreenWithoutMillimetresGetsThemAtNinetySixDpi)
{
    // At 96 dpi, 800 * 25.4 / 96 is about 211.7 and 600 * 25.4 / 96 is 158.75, hence 212 and 159.
    const ScreenPlan plan = planSwitch({1280, 1024, 0, 0}, DummyLimits, {{0, 0, 800, 600}});
    EXPECT_EQ(plan.target, (ScreenSize{800, 600, 212, 159}));
    EXPECT_EQ(mmFor(1, 0, 0), 1); // never 0, which the server rejects
    // 338 / 1280 is about 0.26 and would round to 0, so the lower bound applies with a known
    // density too.
    EXPECT_EQ(mmFor(1, 1280, 338), 1);
}

TEST(ScreenPlan, SidewaysRotationsSwapTheModesAxes)
{
    // Rotation and reflection are separate bits of one value, so the sideways test has to look for
    // its bit and not compare the whole: a reflection added to Rotate90 must still swap the axes.
    const uint32_t rotate0 = 1, rotate180 = 4, reflectX = 16;
    struct Case {
        uint32_t rotation;
        int64_t widthPx, heightPx;
    };
    const Case cases[] = {{rotate0, 1024, 768},
                          {Rotate90, 768, 1024},
                          {rotate180, 1024, 768},
                          {Rotate270, 768, 1024},
                          {Rotate90 | reflectX, 768, 1024},
                          {rotate0 | reflectX, 1024, 768}};
    for (const Case &c : cases) {
        // Only the size is turned; the position is that of the area on the screen and stays as
        // given.
        const Area a = areaOf(10, 20, 1024, 768, c.rotation);
        EXPECT_EQ(a.xPx, 10);
        EXPECT_EQ(a.yPx, 20);
        EXPECT_EQ(a.widthPx, c.widthPx) << c.rotation;
        EXPECT_EQ(a.heightPx, c.heightPx) << c.rotation;
    }
}

TEST(ScreenPlan, ARestoreGrowsFirstThenTakesTheCapturedSizeExactly)
{
    // Back from 1600x900 to the captured 1280x1024: taller first, then narrower.
    const ScreenSize now{1600, 900, 423, 237};
    // Each axis of the grown size brings its own millimetres along: 1600 with 423 from the present
    // screen, 1024 with 270 from the captured one.
    const ScreenPlan plan = planRestore(now, DummyScreen);
    EXPECT_TRUE(plan.fits);
    EXPECT_EQ(plan.grown, (ScreenSize{1600, 1024, 423, 270}));
    EXPECT_EQ(plan.target, DummyScreen);

    // Already there: nothing to grow; millimetres of the capture win even at the same pixels.
    const ScreenPlan same = planRestore(DummyScreen, {1280, 1024, 300, 240});
    EXPECT_EQ(same.grown, DummyScreen);
    EXPECT_EQ(same.target, (ScreenSize{1280, 1024, 300, 240}));

    // Each of these has one value that is zero or negative, in pixels or in millimetres. The
    // present screen is valid, so the refusal comes from the captured size alone.
    for (const ScreenSize &bad : {ScreenSize{0, 1024, 338, 270}, ScreenSize{1280, -1, 338, 270},
                                  ScreenSize{1280, 1024, 0, 270}, ScreenSize{1280, 1024, 338, -5}})
        EXPECT_FALSE(planRestore(now, bad).fits);
}

} // namespace

#pragma once

// What every display driver promises, one suite for all of them. A driver joins with one
// factory (a name and a function that sets up a rig) in an INSTANTIATE_TEST_SUITE_P of its own
// test program; see the programs that include this header.
//
// A rig holds the driver under test and whatever it runs against (a server, a compositor, a
// fake), and an observer of the screen other than the driver: the test reads the mode in force
// there too.
#include "display_modes.h"
#include "display_port.h"
#include "fake_list_control.h"
#include "fake_message_box.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <thread>

namespace contract
{

// The mode in force as the observer sees it; refreshHz 0 when it cannot tell the rate.
struct Seen {
    int32_t widthPx = 0;
    int32_t heightPx = 0;
    int32_t refreshHz = 0;
};

class Rig
{
public:
    virtual ~Rig() = default;
    virtual DisplayPort &port() = 0;
    virtual std::optional<Seen> seen() = 0;
};

// What a factory is asked for: the driver on a display where it can switch, on one whose
// desktop does not let programs switch, or with no display at all.
enum class Variant { Switching, Refusing, Absent };

struct Factory {
    std::string name;
    // A rig of that variant; or, when it cannot be had here, null and the reason in `why`.
    std::function<std::unique_ptr<Rig>(Variant variant, std::string &why)> make;
};

// Tests are listed by the factory's name alone.
inline void PrintTo(const Factory &factory, std::ostream *out)
{
    *out << factory.name;
}

inline std::string NameOf(const ::testing::TestParamInfo<Factory> &info)
{
    return info.param.name;
}

inline bool Eventually(const std::function<bool()> &condition)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

inline CurrentDisplayMode ValuesOf(const ModeRecord &r)
{
    return {r.dmPelsWidth, r.dmPelsHeight, r.dmBitsPerPel, r.dmDisplayFrequency};
}

class DisplayPortContract : public ::testing::TestWithParam<Factory>
{
protected:
    // Every mode the port lists, as the catalogue lists them.
    std::vector<ModeRecord> listing(DisplayPort &port)
    {
        DisplayModeCatalogue catalogue(port, m_boxes);
        std::vector<std::string> texts;
        catalogue.ListDisplayModes(texts);
        return catalogue.DisplayModes;
    }

    // The index of the first listed record that the mode in force matches, as the catalogue
    // finds it; -1 when none does.
    int32_t inForce(DisplayPort &port, const std::vector<ModeRecord> &modes)
    {
        const CurrentDisplayMode now = port.currentMode();
        for (size_t i = 0; i < modes.size(); ++i)
            if (ValuesOf(modes[i]) == now)
                return static_cast<int32_t>(i);
        return -1;
    }

    static bool SeenIs(Rig &rig, const ModeRecord &r)
    {
        const std::optional<Seen> s = rig.seen();
        return s && s->widthPx == r.dmPelsWidth && s->heightPx == r.dmPelsHeight &&
               (s->refreshHz == 0 || s->refreshHz == r.dmDisplayFrequency);
    }

    FakeMessageBox m_boxes;
    std::unique_ptr<Rig> m_rig;
};

#define CONTRACT_RIG(variant)                                                                      \
    std::string why_;                                                                              \
    m_rig = GetParam().make(variant, why_);                                                        \
    if (!m_rig)                                                                                    \
        GTEST_SKIP() << why_;                                                                      \
    Rig &rig = *m_rig;                                                                             \
    DisplayPort &port = rig.port()

TEST_P(DisplayPortContract, ListsTheDevicesModesAndStopsAtTheEnd)
{
    CONTRACT_RIG(Variant::Switching);
    const std::vector<ModeRecord> modes = listing(port);
    ASSERT_GE(modes.size(), 2u) << "a rig that switches lists at least two modes";
    for (const ModeRecord &r : modes) {
        EXPECT_GT(r.dmPelsWidth, 0);
        EXPECT_GT(r.dmPelsHeight, 0);
        EXPECT_GT(r.dmBitsPerPel, 0);
        EXPECT_FALSE(r.driver.empty()) << "a listed record carries its driver's token";
    }
    // Past the end, and before the start, nothing; the record is left as it was.
    ModeRecord untouched;
    untouched.dmSize = ModeRecordSize;
    ModeRecord r = untouched;
    EXPECT_FALSE(port.enumerateMode(static_cast<int32_t>(modes.size()), r));
    EXPECT_EQ(r, untouched);
    EXPECT_FALSE(port.enumerateMode(-1, r));
    EXPECT_EQ(r, untouched);
    // A second listing lists the same.
    EXPECT_EQ(listing(port), modes);
}

TEST_P(DisplayPortContract, TheModeInForceIsListedAndIsWhatTheScreenShows)
{
    CONTRACT_RIG(Variant::Switching);
    DisplayModeCatalogue catalogue(port, m_boxes);
    FakeListControl list;
    catalogue.FillModeList(list);
    EXPECT_TRUE(m_boxes.shown.empty()) << "the mode in force is not in the catalogue";
    ASSERT_GE(catalogue.GetCurrentMode(), 0);
    EXPECT_EQ(list.listIndex, catalogue.GetCurrentMode());
    const ModeRecord &now = catalogue.DisplayModes[static_cast<size_t>(catalogue.GetCurrentMode())];
    EXPECT_TRUE(SeenIs(rig, now));
    EXPECT_TRUE(port.allowsModeChanges());
    // The exact rate, where the driver knows one, rounds to the listed whole hertz.
    if (const std::optional<int64_t> milliHz = port.refreshMilliHz(now)) {
        EXPECT_EQ((*milliHz + 500) / 1000, now.dmDisplayFrequency);
    }
}

TEST_P(DisplayPortContract, ASwitchChangesTheScreenAndARestorePutsItBack)
{
    CONTRACT_RIG(Variant::Switching);
    const std::vector<ModeRecord> modes = listing(port);
    const int32_t start = inForce(port, modes);
    ASSERT_GE(start, 0);
    const ModeRecord &was = modes[static_cast<size_t>(start)];
    const DisplayConfiguration before = port.captureConfiguration();
    ASSERT_TRUE(before.valid);

    int32_t other = -1;
    for (size_t i = 0; i < modes.size() && other < 0; ++i)
        if (modes[i].dmPelsWidth != was.dmPelsWidth || modes[i].dmPelsHeight != was.dmPelsHeight)
            other = static_cast<int32_t>(i);
    ASSERT_GE(other, 0) << "no listed mode of another size";
    const ModeRecord &target = modes[static_cast<size_t>(other)];

    ASSERT_EQ(port.changeMode(target), DisplayChangeResult::Successful);
    EXPECT_TRUE(Eventually([&] { return port.currentMode() == ValuesOf(target); }));
    EXPECT_TRUE(Eventually([&] { return SeenIs(rig, target); }));

    ASSERT_EQ(port.restoreConfiguration(before), DisplayChangeResult::Successful);
    EXPECT_TRUE(Eventually([&] { return port.currentMode() == ValuesOf(was); }));
    EXPECT_TRUE(Eventually([&] { return SeenIs(rig, was); }));
    EXPECT_EQ(inForce(port, listing(port)), start);
}

TEST_P(DisplayPortContract, RecordsAndConfigurationsItDidNotMakeChangeNothing)
{
    CONTRACT_RIG(Variant::Switching);
    const std::vector<ModeRecord> modes = listing(port);
    const CurrentDisplayMode before = port.currentMode();

    ModeRecord foreign = modes.front();
    foreign.driver = DriverToken::of(std::string("another driver's mode"));
    EXPECT_EQ(port.changeMode(foreign), DisplayChangeResult::BadMode);
    EXPECT_EQ(port.changeMode(ModeRecord{}), DisplayChangeResult::BadMode);
    EXPECT_EQ(port.restoreConfiguration(DisplayConfiguration{}), DisplayChangeResult::Failed);
    EXPECT_EQ(port.restoreConfiguration({true, DriverToken::of(42)}), DisplayChangeResult::Failed);
    EXPECT_EQ(port.currentMode(), before);
}

TEST_P(DisplayPortContract, WhereTheDesktopForbidsSwitchingEveryChangeIsRefused)
{
    CONTRACT_RIG(Variant::Refusing);
    EXPECT_FALSE(port.allowsModeChanges());
    const std::vector<ModeRecord> modes = listing(port);
    const int32_t start = inForce(port, modes);
    ASSERT_GE(start, 0) << "the mode in force is still read";
    for (const ModeRecord &r : modes)
        EXPECT_EQ(port.changeMode(r), DisplayChangeResult::Refused);
    const DisplayConfiguration captured = port.captureConfiguration();
    if (captured.valid) {
        EXPECT_EQ(port.restoreConfiguration(captured), DisplayChangeResult::Refused);
    }
    EXPECT_EQ(port.currentMode(), ValuesOf(modes[static_cast<size_t>(start)]));
    EXPECT_TRUE(SeenIs(rig, modes[static_cast<size_t>(start)]));

    // Through the catalogue: the warning, then nothing.
    DisplayModeCatalogue catalogue(port, m_boxes);
    FakeListControl list;
    catalogue.FillModeList(list);
    m_boxes.shown.clear();
    catalogue.ApplyDisplayMode(start == 0 ? 1 : 0);
    EXPECT_EQ(m_boxes.shown.size(), 1u);
    EXPECT_EQ(catalogue.GetCurrentMode(), start);
}

TEST_P(DisplayPortContract, WithNoDisplayTheCatalogueIsEmptyAndEveryChangeFails)
{
    CONTRACT_RIG(Variant::Absent);
    ModeRecord r;
    r.dmSize = ModeRecordSize;
    const ModeRecord untouched = r;
    EXPECT_FALSE(port.enumerateMode(0, r));
    EXPECT_EQ(r, untouched);
    EXPECT_EQ(port.currentMode(), CurrentDisplayMode{});
    EXPECT_EQ(port.changeMode(r), DisplayChangeResult::Failed);
    EXPECT_FALSE(port.captureConfiguration().valid);
    EXPECT_EQ(port.restoreConfiguration(DisplayConfiguration{}), DisplayChangeResult::Failed);
    EXPECT_TRUE(port.allowsModeChanges()) << "nothing forbids: the changes fail instead";

    DisplayModeCatalogue catalogue(port, m_boxes);
    FakeListControl list;
    catalogue.FillModeList(list);
    EXPECT_TRUE(list.items.empty());
    EXPECT_EQ(catalogue.GetCurrentMode(), -1);
    EXPECT_EQ(m_boxes.shown.size(), 1u); // the error box
}

} // namespace contract

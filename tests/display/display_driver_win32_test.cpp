// The Win32 display driver under Wine on the test X server, checked against what xrandr says of
// the same server: the catalogue of every mode, the mode in force, a real switch and the way
// back through the catalogue's keep-or-revert step, a mode the device refuses, and when a listing
// is given again. Each test leaves the server in the mode it found.
#include "display_driver_win32.h"
#include "display_modes.h"

#include "fake_list_control.h"
#include "fake_message_box.h"
#include "wine_host.h"
#include "x_test_env.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

namespace
{

// One mode as xrandr lists it for the primary output, its refresh rate rounded to whole Hz.
struct XMode {
    int width = 0;
    int height = 0;
    int refreshHz = 0;
    bool current = false;
    auto key() const { return std::tuple(width, height, refreshHz); }
};

// The modes of the first connected output, from `xrandr --query`.
std::vector<XMode> parseXrandr(const std::string &text)
{
    std::vector<XMode> modes;
    std::istringstream lines(text);
    std::string line;
    bool inOutput = false;
    while (std::getline(lines, line)) {
        if (line.empty())
            continue;
        if (line[0] != ' ') {
            if (inOutput)
                break;
            inOutput = line.find(" connected") != std::string::npos;
            continue;
        }
        if (!inOutput)
            continue;
        std::istringstream words(line);
        std::string size;
        words >> size;
        const std::size_t x = size.find('x');
        if (x == std::string::npos)
            continue;
        const int width = std::atoi(size.c_str());
        const int height = std::atoi(size.c_str() + x + 1);
        std::string rate;
        while (words >> rate) {
            if (rate[0] < '0' || rate[0] > '9') { // a marker standing apart: "60.00 +"
                if (rate.find('*') != std::string::npos && !modes.empty())
                    modes.back().current = true;
                continue;
            }
            modes.push_back({width, height, int(std::lround(std::atof(rate.c_str()))),
                             rate.find('*') != std::string::npos});
        }
    }
    return modes;
}

std::vector<XMode> xrandrModes()
{
    const std::optional<std::string> text = winehost::commandOutput("xrandr --query");
    return text ? parseXrandr(*text) : std::vector<XMode>{};
}

std::optional<XMode> xrandrCurrent()
{
    for (const XMode &mode : xrandrModes())
        if (mode.current)
            return mode;
    return std::nullopt;
}

// The tests hold the X server's lock; the ones that switch need the dummy-driver Xorg, whose
// modes can really be set (Xvfb has one).
class Win32Display : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_found = xrandrCurrent();
        ASSERT_TRUE(m_found) << "xrandr shows no current mode on " << std::getenv("DISPLAY");
        m_catalogue.FillModeList(m_list);
    }
    void TearDown() override
    {
        if (!m_found)
            return;
        // Back to the mode found, through the driver (which Wine also takes as its stored mode)
        // and, should that fail, through xrandr.
        for (const ModeRecord &record : m_catalogue.DisplayModes) {
            if (record.dmBitsPerPel == 32 && record.dmPelsWidth == m_found->width &&
                record.dmPelsHeight == m_found->height &&
                record.dmDisplayFrequency == m_found->refreshHz) {
                m_driver.changeMode(record);
                break;
            }
        }
        const std::optional<XMode> now = xrandrCurrent();
        if (!now || now->key() != m_found->key())
            winehost::commandOutput("xrandr --output DUMMY0 --mode " +
                                    std::to_string(m_found->width) + "x" +
                                    std::to_string(m_found->height));
    }
    // A 32-bit mode of another size than the one in force.
    int32_t otherMode() const
    {
        for (std::size_t i = 0; i < m_catalogue.DisplayModes.size(); ++i) {
            const ModeRecord &r = m_catalogue.DisplayModes[i];
            if (r.dmBitsPerPel == 32 && r.dmPelsWidth == 1024 && r.dmPelsHeight == 768)
                return int32_t(i);
        }
        return -1;
    }

    Win32DisplayDriver m_driver;
    FakeMessageBox m_boxes;
    DisplayModeCatalogue m_catalogue{m_driver, m_boxes};
    FakeListControl m_list;
    std::optional<XMode> m_found;
};

TEST_F(Win32Display, TheCatalogueHoldsEveryModeOfTheServerAtEachDepth)
{
    const std::vector<XMode> server = xrandrModes();
    ASSERT_FALSE(server.empty());
    const std::vector<ModeRecord> &modes = m_catalogue.DisplayModes;
    // Wine offers each of the server's modes at 32, 16 and 8 bits per pixel (a Windows driver
    // lists the depths its hardware has); at each depth they are the server's modes.
    ASSERT_EQ(modes.size(), 3 * server.size());
    std::vector<std::tuple<int, int, int>> wanted;
    for (const XMode &mode : server)
        wanted.push_back(mode.key());
    std::sort(wanted.begin(), wanted.end());
    for (int depth : {32, 16, 8}) {
        std::vector<std::tuple<int, int, int>> listed;
        for (const ModeRecord &r : modes) {
            if (r.dmBitsPerPel == depth)
                listed.emplace_back(r.dmPelsWidth, r.dmPelsHeight, r.dmDisplayFrequency);
        }
        std::sort(listed.begin(), listed.end());
        EXPECT_EQ(listed, wanted) << depth << " bits per pixel";
    }
    // Each record is the 124-byte first form, as the system filled it.
    for (const ModeRecord &r : modes) {
        DEVMODEA settings{};
        const auto *bytes = r.driver.as<Win32DisplayDriver::SettingsBytes>();
        ASSERT_NE(bytes, nullptr);
        std::memcpy(&settings, bytes->bytes.data(), bytes->bytes.size());
        EXPECT_EQ(r.dmSize, 124);
        EXPECT_EQ(r.dmDriverExtra, 0);
        EXPECT_EQ(settings.dmPelsWidth, DWORD(r.dmPelsWidth));
        EXPECT_EQ(settings.dmFields & (DM_BITSPERPEL | DM_PELSWIDTH | DM_PELSHEIGHT),
                  DWORD(DM_BITSPERPEL | DM_PELSWIDTH | DM_PELSHEIGHT));
    }
    EXPECT_EQ(m_list.items.size(), modes.size());
}

TEST_F(Win32Display, TheModeInForceIsTheServersAndItsEntryIsSelected)
{
    const CurrentDisplayMode now = m_driver.currentMode();
    EXPECT_EQ(now, (CurrentDisplayMode{m_found->width, m_found->height, 32, m_found->refreshHz}));
    ASSERT_GE(m_catalogue.CurrentModeIndex, 0);
    EXPECT_EQ(m_list.listIndex, m_catalogue.CurrentModeIndex);
    EXPECT_EQ(m_list.items[std::size_t(m_list.listIndex)],
              std::to_string(m_found->width) + " x " + std::to_string(m_found->height) +
                  ", 32bit color, " + std::to_string(m_found->refreshHz) + " Hz");
    EXPECT_TRUE(m_boxes.shown.empty());
}

TEST_F(Win32Display, ASwitchChangesTheServerAndTheAnswerKeepsOrRevertsIt)
{
    if (!xtest::CanSwitchModes())
        GTEST_SKIP() << "the test X server is not the dummy-driver Xorg, whose modes can be set";
    const int32_t start = m_catalogue.CurrentModeIndex;
    const int32_t other = otherMode();
    ASSERT_GE(other, 0) << "the server has no 1024x768 mode";
    const ModeRecord &target = m_catalogue.DisplayModes[std::size_t(other)];
    const auto shows = [](const ModeRecord &r) {
        const std::optional<XMode> now = xrandrCurrent();
        return now && now->width == r.dmPelsWidth && now->height == r.dmPelsHeight &&
               now->refreshHz == r.dmDisplayFrequency;
    };

    // No: back to the mode held to be in force.
    m_boxes.answers = {MsgBoxResult::Ok, MsgBoxResult::No};
    m_boxes.onShow = [&](const std::string &text, MsgBoxStyle) {
        if (text == "Keep current setting?") {
            EXPECT_TRUE(shows(target)) << "the server did not switch before the question";
            EXPECT_EQ(m_driver.currentMode().widthPx, 1024);
        }
    };
    m_catalogue.ApplyDisplayMode(other);
    EXPECT_EQ(m_boxes.shown.size(), 2u);
    EXPECT_TRUE(shows(m_catalogue.DisplayModes[std::size_t(start)]));
    EXPECT_EQ(m_catalogue.GetCurrentMode(), start);

    // Yes: the new mode stays.
    m_boxes.answers = {MsgBoxResult::Ok, MsgBoxResult::Yes};
    m_catalogue.ApplyDisplayMode(other);
    EXPECT_TRUE(shows(target));
    EXPECT_EQ(m_catalogue.GetCurrentMode(), other);
    EXPECT_EQ(m_catalogue.FindCurrentMode(), other);
}

TEST_F(Win32Display, AModeTheDeviceHasNotIsRefusedAndChangesNothing)
{
    ASSERT_FALSE(m_catalogue.DisplayModes.empty());
    ModeRecord bad = m_catalogue.DisplayModes.front();
    const auto *listed = bad.driver.as<Win32DisplayDriver::SettingsBytes>();
    ASSERT_NE(listed, nullptr);
    Win32DisplayDriver::SettingsBytes forged = *listed;
    DEVMODEA settings{};
    std::memcpy(&settings, forged.bytes.data(), forged.bytes.size());
    settings.dmPelsWidth = 12345;
    settings.dmPelsHeight = 6789;
    std::memcpy(forged.bytes.data(), &settings, forged.bytes.size());
    bad.driver = DriverToken::of(forged);
    EXPECT_NE(m_driver.changeMode(bad), DisplayChangeResult::Successful);
    const std::optional<XMode> now = xrandrCurrent();
    ASSERT_TRUE(now);
    EXPECT_EQ(now->key(), m_found->key());
}

// A mode another client adds to the server, taken off again whatever happens.
class AddedMode
{
public:
    static constexpr const char *Name = "hostlens-test-600x450";
    AddedMode()
    {
        winehost::commandOutput(std::string("xrandr --newmode ") + Name +
                                " 30 600 632 696 792 450 451 454 467 && xrandr --addmode DUMMY0 " +
                                Name);
    }
    ~AddedMode()
    {
        winehost::commandOutput(std::string("xrandr --delmode DUMMY0 ") + Name +
                                "; xrandr --rmmode " + Name);
    }
    AddedMode(const AddedMode &) = delete;
    AddedMode &operator=(const AddedMode &) = delete;
};

std::size_t listed600x450(const std::vector<ModeRecord> &modes)
{
    return std::size_t(std::count_if(modes.begin(), modes.end(), [](const ModeRecord &r) {
        return r.dmPelsWidth == 600 && r.dmPelsHeight == 450;
    }));
}

TEST_F(Win32Display, AListingIsGivenAgainUntilTheProgramSwitchesOrItGrowsOld)
{
    if (!xtest::CanSwitchModes())
        GTEST_SKIP() << "the test X server is not the dummy-driver Xorg, whose modes can be set";
    // One driver that keeps its listing for a minute, one that asks the device every time.
    Win32DisplayDriver keeping(std::chrono::minutes(1));
    Win32DisplayDriver asking(std::chrono::milliseconds(0));
    FakeMessageBox boxes;
    DisplayModeCatalogue kept(keeping, boxes), asked(asking, boxes);
    FakeListControl list;
    kept.FillModeList(list);
    const std::size_t before = kept.DisplayModes.size();
    ASSERT_GT(before, 0u);
    ASSERT_EQ(listed600x450(kept.DisplayModes), 0u);

    const AddedMode added;
    // Wine rewrites its record of the display's modes when another client changes them, and lists
    // none while it does: the device is asked until it lists the new mode.
    const auto deviceLists = [&](std::size_t count) {
        for (int attempt = 0; attempt < 100; ++attempt) {
            asked.FillModeList(list);
            if (listed600x450(asked.DisplayModes) == count)
                return true;
            Sleep(100);
        }
        return false;
    };
    ASSERT_TRUE(deviceLists(3)) << "the added mode at 32, 16 and 8 bits per pixel";
    // The mode in force is the same, and the listing is young: it is given again.
    kept.FillModeList(list);
    EXPECT_EQ(kept.DisplayModes.size(), before);
    EXPECT_EQ(listed600x450(kept.DisplayModes), 0u);

    // A switch of the program's own (there and back) makes the device be asked again.
    const int32_t other = [&] {
        for (std::size_t i = 0; i < kept.DisplayModes.size(); ++i)
            if (kept.DisplayModes[i].dmBitsPerPel == 32 && kept.DisplayModes[i].dmPelsWidth == 800)
                return int32_t(i);
        return -1;
    }();
    ASSERT_GE(other, 0) << "the server has no 800x600 mode";
    boxes.answers = {MsgBoxResult::Ok, MsgBoxResult::No};
    kept.ApplyDisplayMode(other);
    ASSERT_TRUE(deviceLists(3));
    kept.FillModeList(list);
    EXPECT_EQ(listed600x450(kept.DisplayModes), 3u);
    EXPECT_EQ(kept.DisplayModes.size(), asked.DisplayModes.size());
}

} // namespace

// The running program's windows carry its icon where a task bar reads it: the _NET_WM_ICON
// property, read back with xprop, holds one 32 x 32 picture, pixel for pixel the one in
// hostlens.xpm.
#include "xdo.h"
#include "xpm_pixels.h"

#include <sstream>

namespace
{

using namespace std::chrono_literals;

// The window's _NET_WM_ICON as the list of numbers it holds (width, height, pixels, and so on
// for each picture); empty when the window has none.
std::vector<std::uint32_t> IconProperty(const std::string &window)
{
    const proc::Output o = e2e::X({"xprop", "-id", window, "-notype", "-f", "_NET_WM_ICON", "32c",
                                   " = $0+\n", "_NET_WM_ICON"});
    std::vector<std::uint32_t> values;
    const auto at = o.out.find(" = ");
    if (o.exitCode != 0 || at == std::string::npos)
        return values;
    std::istringstream list(o.out.substr(at + 3));
    for (std::string item; std::getline(list, item, ',');)
        values.push_back(static_cast<std::uint32_t>(std::stoul(item)));
    return values;
}

void ExpectTheProgramsIcon(const std::string &window, const std::string &what)
{
    int width = 0, height = 0;
    const std::vector<std::uint32_t> expected = icons::XpmPixels(HOSTLENS_ICON_XPM, width, height);
    ASSERT_EQ(expected.size(), 32u * 32u) << "could not read " << HOSTLENS_ICON_XPM;

    const std::vector<std::uint32_t> icon = IconProperty(window);
    ASSERT_FALSE(icon.empty()) << what << " has no _NET_WM_ICON";
    ASSERT_EQ(icon.size(), 2 + expected.size()) << what << ": one 32 x 32 picture, no other";
    EXPECT_EQ(icon[0], 32u);
    EXPECT_EQ(icon[1], 32u);
    int wrong = 0;
    for (size_t i = 0; i < expected.size(); ++i)
        if (icon[2 + i] != expected[i] && wrong++ < 5)
            ADD_FAILURE() << what << ": pixel (" << i % 32 << ", " << i / 32 << ") is " << std::hex
                          << icon[2 + i] << ", the XPM has " << expected[i];
    EXPECT_EQ(wrong, 0) << "pixels that differ from hostlens.xpm";
}

TEST(WindowIcon, MainWindowAndAboutBoxCarryThe32By32PictureOfTheXpm)
{
    if (e2e::Display().empty())
        GTEST_SKIP() << "no test X server (HOSTLENS_TEST_DISPLAY is not set)";
    proc::Background program({HOSTLENS_PROGRAM}, {{"DISPLAY", e2e::Display()}},
                             HOSTLENS_ARTIFACTS "/window-icon.log");
    const auto main = e2e::WaitForWindow("Hostlens");
    ASSERT_TRUE(main) << "no window named Hostlens appeared";
    ExpectTheProgramsIcon(*main, "the main window");

    // "About" is the second item on the menu bar, as the window draws it.
    std::vector<e2e::Spot> items;
    ASSERT_TRUE(proc::WaitUntil(
        [&] { return (items = e2e::MenuBarItems(*main, e2e::ClientHeight)).size() == 2; }, 10s))
        << "menu bar items found: " << items.size();
    ASSERT_EQ(e2e::X({"xdotool", "mousemove", "--window", *main, std::to_string(items[1].x),
                      std::to_string(items[1].y), "click", "1"})
                  .exitCode,
              0);
    const auto about = e2e::WaitForWindow("About Hostlens");
    ASSERT_TRUE(about) << "the About box did not open";
    ExpectTheProgramsIcon(*about, "the About box");
    EXPECT_TRUE(program.running());
}

} // namespace

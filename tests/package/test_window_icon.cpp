// The running program's windows carry its icon where a task bar reads it: the _NET_WM_ICON
// property, read back with xprop, holds a picture at each size from 16 to 64 pixels of the icon
// set, and at 32 x 32 pixel for pixel the program's own hostlens.xpm.
#include "xdo.h"
#include "xpm_pixels.h"

#include <QImage>
#include <QString>

#include <map>
#include <sstream>

namespace
{

using namespace std::chrono_literals;

// The window's _NET_WM_ICON as the list of numbers it holds (width, height, pixels, and so on
// for each picture); empty when the window has none.
std::vector<std::uint32_t> IconProperty(const std::string &window)
{
    const proc::Output o = e2e::X({"xprop", "-len", "1000000", "-id", window, "-notype", "-f",
                                   "_NET_WM_ICON", "32c", " = $0+\n", "_NET_WM_ICON"});
    std::vector<std::uint32_t> values;
    const auto at = o.out.find(" = ");
    if (o.exitCode != 0 || at == std::string::npos)
        return values;
    std::istringstream list(o.out.substr(at + 3));
    for (std::string item; std::getline(list, item, ',');)
        values.push_back(static_cast<std::uint32_t>(std::stoul(item)));
    return values;
}

// The pictures of the property by their width; a picture that is not square, or runs past the
// end, ends the list.
std::map<std::uint32_t, std::vector<std::uint32_t>> Pictures(const std::vector<std::uint32_t> &p)
{
    std::map<std::uint32_t, std::vector<std::uint32_t>> pictures;
    for (size_t i = 0; i + 2 <= p.size();) {
        const std::uint32_t w = p[i], h = p[i + 1];
        const size_t n = static_cast<size_t>(w) * h;
        if (w != h || w == 0 || i + 2 + n > p.size())
            break;
        pictures[w].assign(p.begin() + static_cast<long>(i + 2),
                           p.begin() + static_cast<long>(i + 2 + n));
        i += 2 + n;
    }
    return pictures;
}

// The icon set's PNG of that size as _NET_WM_ICON pixels (ARGB, not premultiplied).
std::vector<std::uint32_t> IconSetPixels(int size)
{
    const std::string dim = std::to_string(size) + "x" + std::to_string(size);
    QImage image;
    image.load(QString::fromStdString(std::string(HOSTLENS_ICON_THEME) + "/" + dim + "/apps/" +
                                      HOSTLENS_APP_ID + ".png"),
               "PNG");
    image = image.convertToFormat(QImage::Format_ARGB32);
    std::vector<std::uint32_t> pixels;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            pixels.push_back(image.pixel(x, y));
    return pixels;
}

// Pixels that differ by more than the rounding of a premultiplied copy (clear ones not at all).
int Differences(const std::vector<std::uint32_t> &got, const std::vector<std::uint32_t> &want)
{
    if (got.size() != want.size())
        return static_cast<int>(want.size()) + 1;
    int n = 0;
    for (size_t i = 0; i < got.size(); ++i) {
        const std::uint32_t a = got[i], b = want[i];
        if (a >> 24 == 0 && b >> 24 == 0)
            continue;
        int worst = 0;
        for (int shift : {0, 8, 16, 24})
            worst = std::max(worst, std::abs(int(a >> shift & 0xFF) - int(b >> shift & 0xFF)));
        const bool opaque = b >> 24 == 0xFF;
        if (worst > (opaque ? 0 : 3))
            ++n;
    }
    return n;
}

void ExpectTheProgramsIcon(const std::string &window, const std::string &what)
{
    int width = 0, height = 0;
    const std::vector<std::uint32_t> xpm = icons::XpmPixels(HOSTLENS_ICON_XPM, width, height);
    ASSERT_EQ(xpm.size(), 32u * 32u) << "could not read " << HOSTLENS_ICON_XPM;

    const auto pictures = Pictures(IconProperty(window));
    ASSERT_FALSE(pictures.empty()) << what << " has no _NET_WM_ICON";
    std::string sizes;
    for (const auto &[size, pixels] : pictures)
        sizes += " " + std::to_string(size);
    for (int size : {16, 22, 24, 32, 48, 64}) {
        SCOPED_TRACE(size);
        const auto picture = pictures.find(static_cast<std::uint32_t>(size));
        ASSERT_NE(picture, pictures.end()) << what << " has pictures of" << sizes;
        const std::vector<std::uint32_t> want = size == 32 ? xpm : IconSetPixels(size);
        EXPECT_EQ(Differences(picture->second, want), 0)
            << what << ": not " << (size == 32 ? "hostlens.xpm" : "the icon set's picture");
    }
    EXPECT_EQ(pictures.size(), 6u) << what << " has pictures of" << sizes;
}

TEST(WindowIcon, MainWindowAndAboutBoxCarryTheIconSetAndTheXpmAt32)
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

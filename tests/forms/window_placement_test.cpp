// A window opening centred on its screen stays within the screen's available area.
#include "window_placement.h"

#include <gtest/gtest.h>

namespace
{

struct Case {
    const char *what;
    layout::Rect area;
    int width, height;
    layout::Point expected;
};

TEST(WindowPlacement, CentredInTheAvailableAreaAndNeverOutsideIt)
{
    const Case cases[] = {
        {"fits: centred", {0, 0, 1024, 768}, 604, 490, {210, 139}},
        {"a panel above: centred below it", {0, 32, 1280, 992}, 604, 490, {338, 283}},
        {"second screen to the right", {1920, 0, 1280, 1024}, 604, 490, {2258, 267}},
        {"exactly the area", {0, 0, 604, 490}, 604, 490, {0, 0}},
        // At twice the scale on a small screen the centre would put the menu bar above the top.
        {"taller and wider than the area", {0, 0, 1024, 600}, 1208, 980, {0, 0}},
        {"taller only, below a panel", {0, 27, 1366, 741}, 604, 980, {381, 27}},
        {"area off the origin, larger window", {-1280, 100, 1280, 700}, 1400, 800, {-1280, 100}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const layout::Point p = layout::CentredPosition(c.area, c.width, c.height);
        EXPECT_EQ(p, c.expected) << p.x << "," << p.y;
        EXPECT_GE(p.x, c.area.left);
        EXPECT_GE(p.y, c.area.top);
    }
}

} // namespace

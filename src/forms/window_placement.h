#pragma once

#include "form_layout.h"

// Where a window goes on its screen when it opens centred.
namespace layout
{

struct Point {
    int x = 0;
    int y = 0;
    bool operator==(const Point &) const = default;
};

// The top-left corner of a window `width` x `height` pixels centred in `area` (the screen's
// area that windows may use, without panels), moved back inside the area where it would stick
// out. A window larger than the area starts at the area's top or left edge, so its caption and
// menu bar stay on the screen.
Point CentredPosition(const Rect &area, int width, int height);

} // namespace layout

#include "window_placement.h"

#include <algorithm>

namespace layout
{
namespace
{

// The start of a span `length` long centred in [start, start + room), kept inside it where it
// fits, else at its start.
int Centred(int start, int room, int length)
{
    const int centred = start + (room - length) / 2;
    return std::max(start, std::min(centred, start + room - length));
}

} // namespace

Point CentredPosition(const Rect &area, int width, int height)
{
    return {Centred(area.left, area.width, width), Centred(area.top, area.height, height)};
}

} // namespace layout

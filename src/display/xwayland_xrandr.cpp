/*
 * One sign is enough: the extension flag settles it alone, otherwise a single output name starting
 * with XWAYLAND does.
 */
#include "xwayland_xrandr.h"

namespace xrandr
{

bool isXwayland(bool hasXwaylandExtension, const std::vector<std::string> &outputNames)
{
    if (hasXwaylandExtension)
        return true;
    for (const std::string &name : outputNames)
        if (name.rfind("XWAYLAND", 0) == 0)
            return true;
    return false;
}

} // namespace xrandr

#pragma once

// What tells Xwayland, a Wayland desktop's X server, from any other X server, decided from the
// server's answers alone. No X header here, so the tests need no server.
#include <string>
#include <vector>

namespace xrandr
{

// Xwayland only pretends to switch modes, separately for each client, while the screen never
// changes. It names its outputs XWAYLAND0, XWAYLAND1, ...; newer ones also carry an extension of
// that name.
bool isXwayland(bool hasXwaylandExtension, const std::vector<std::string> &outputNames);

} // namespace xrandr

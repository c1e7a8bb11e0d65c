#pragma once

// A Wayland display driver opened on a running compositor, fake or real, for any test of the
// display port: one factory per driver and compositor. The rig owns both and ends the
// compositor, whatever the test did.
#include "compositors_wayland.h"
#include "display_drivers_wayland.h"
#include "fake_compositor_wayland.h"

#include <memory>
#include <string>
#include <vector>

namespace wlrig
{

struct Rig {
    std::unique_ptr<wlfake::FakeCompositor> fake;
    std::unique_ptr<wltools::PrivateCompositor> real;
    std::unique_ptr<DisplayPort> driver; // last, so that it goes before its compositor
    std::string failure;                 // why there is no driver

    explicit operator bool() const { return driver != nullptr; }
    WaylandDisplayDriver &wayland() const { return static_cast<WaylandDisplayDriver &>(*driver); }
};

// Heads HEAD-1, HEAD-2, ... side by side, each with the first `modes` modes of a table that has
// a size twice (at 60 and 59.94 Hz); each in its first mode.
std::vector<wlfake::Head> fakeHeads(int heads, int modes);

// Opens the driver on `socket` (a path), trying again until it has read the registry as `kind`
// and lists a mode: a compositor answers a while after its socket appears.
std::unique_ptr<DisplayPort> openWhenReady(const std::string &socket,
                                           WaylandDisplayDriver::Kind kind);

Rig fakeWlroots(std::vector<wlfake::Head> heads = fakeHeads(2, 4));
Rig fakePlasma(std::vector<wlfake::Head> heads = fakeHeads(2, 4),
               std::vector<std::string> order = {});
Rig sway(int outputs = 1);
Rig kwin(int outputs = 2);
Rig weston();

} // namespace wlrig

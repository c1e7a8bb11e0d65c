/*
 * Builds display drivers that are already connected to a running compositor, so that a test can
 * begin at the driver. Two local helpers take a fake or a real compositor, stop with a failure
 * text if it did not start, and otherwise pass its socket path to one polling function that opens
 * the driver. The factories pair each compositor with the driver kind expected of it, so a driver
 * of another kind is not accepted. The caller tests the rig before using its driver.
 */
#include "wayland_rigs.h"

#include <chrono>

namespace wlrig
{

std::vector<wlfake::Head> fakeHeads(int heads, int modes)
{
    static const std::vector<wlfake::Mode> table{{1920, 1080, 60000}, {1280, 720, 60000},
                                                 {1280, 720, 59940},  {1024, 768, 75029},
                                                 {800, 600, 60317},   {640, 480, 59940}};
    std::vector<wlfake::Head> result;
    for (int i = 0; i < heads; ++i) {
        wlfake::Head h;
        h.name = "HEAD-" + std::to_string(i + 1);
        // A count past the end of the table is cut to its six entries; four modes take in both
        // 1280x720 rates.
        h.modes.assign(table.begin(),
                       table.begin() + std::min<size_t>(size_t(modes), table.size()));
        // The current mode is an index into modes, so a head without modes gets -1.
        h.current = h.modes.empty() ? -1 : 0;
        // The step is the width of the table's first mode, so a third head starts at 3840.
        h.xPx = i * 1920;
        result.push_back(std::move(h));
    }
    return result;
}

std::unique_ptr<DisplayPort> openWhenReady(const std::string &socket,
                                           WaylandDisplayDriver::Kind kind)
{
    std::unique_ptr<DisplayPort> driver;
    proc::WaitUntil(
        [&] {
            driver = OpenWaylandDisplayDriver(socket);
            ModeRecord first;
            // A null driver stays null through the cast, which the next test relies on.
            auto *w = static_cast<WaylandDisplayDriver *>(driver.get());
            if (w && w->kind() == kind && driver->enumerateMode(0, first))
                return true;
            // Dropping a driver that fails the test closes this try, and makes a timeout return
            // null instead of a driver of the wrong kind.
            driver.reset();
            return false;
        },
        std::chrono::seconds(20));
    return driver;
}

namespace
{

Rig onFake(wlfake::Api api, std::vector<wlfake::Head> heads, std::vector<std::string> order,
           WaylandDisplayDriver::Kind kind)
{
    Rig rig;
    rig.fake = std::make_unique<wlfake::FakeCompositor>(api, std::move(heads), std::move(order));
    if (!rig.fake->started()) {
        rig.failure = "the fake compositor did not start";
        return rig;
    }
    rig.driver = openWhenReady(rig.fake->socketPath(), kind);
    if (!rig.driver)
        rig.failure = "no driver on the fake compositor";
    return rig;
}

Rig onReal(std::unique_ptr<wltools::PrivateCompositor> compositor, WaylandDisplayDriver::Kind kind)
{
    Rig rig;
    rig.real = std::move(compositor);
    if (!rig.real->started()) {
        rig.failure = rig.real->failure();
        return rig;
    }
    rig.driver = openWhenReady(rig.real->socketPath(), kind);
    if (!rig.driver)
        rig.failure = "no driver on " + rig.real->socketPath();
    return rig;
}

} // namespace

Rig fakeWlroots(std::vector<wlfake::Head> heads)
{
    return onFake(wlfake::Api::Wlroots, std::move(heads), {}, WaylandDisplayDriver::Kind::Wlroots);
}

Rig fakePlasma(std::vector<wlfake::Head> heads, std::vector<std::string> order)
{
    return onFake(wlfake::Api::Kde, std::move(heads), std::move(order),
                  WaylandDisplayDriver::Kind::Plasma);
}

Rig sway(int outputs)
{
    return onReal(std::make_unique<wltools::PrivateSway>(outputs),
                  WaylandDisplayDriver::Kind::Wlroots);
}

Rig kwin(int outputs)
{
    return onReal(std::make_unique<wltools::PrivateKwin>(outputs),
                  WaylandDisplayDriver::Kind::Plasma);
}

Rig weston()
{
    return onReal(std::make_unique<wltools::PrivateWeston>(), WaylandDisplayDriver::Kind::ReadOnly);
}

} // namespace wlrig

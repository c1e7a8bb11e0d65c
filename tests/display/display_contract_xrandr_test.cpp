// The display port's contract for the XRandR driver: on the shared test X server (Xorg with the
// dummy driver, put back as it was after each test), on a real Xwayland (which refuses), and
// with no X server.
#include "display_driver_xrandr.h"
#include "display_port_contract.h"
#include "x_test_env.h"
#include "x_test_tools.h"

#include <cmath>
#include <cstdio>
#include <sys/stat.h>

namespace
{

using namespace contract;

// Reads the mode from the server itself through xtools::query, apart from the driver under test,
// so the two answers can be compared. Gives nullopt when the query fails, there is no device, or
// none of its modes is marked current.
std::optional<Seen> SeenOn(const std::string &display)
{
    const auto server = xtools::query(display);
    const xtools::Output *device = server ? server->device() : nullptr;
    if (!device)
        return std::nullopt;
    // The rate is rounded to whole hertz, so 59.94 becomes 60.
    for (const xtools::Mode &m : device->modes)
        if (m.current)
            return Seen{m.widthPx, m.heightPx, static_cast<int32_t>(std::lround(m.refreshHz))};
    return std::nullopt;
}

// Notes the output, its mode and the screen size before a test runs, and puts them back when
// destroyed, because the server is shared with later tests.
class XrandrRig : public Rig
{
public:
    explicit XrandrRig(const std::string &display) : m_display(display), m_driver(display)
    {
        const auto server = xtools::query(display);
        if (const xtools::Output *device = server ? server->device() : nullptr) {
            m_output = device->name;
            for (const xtools::Mode &m : device->modes)
                if (m.current)
                    m_modeId = m.id;
        }
        m_screen = xtools::screenOf(display);
    }
    ~XrandrRig() override
    {
        // An id still 0 means no current mode was found at the start, so there is nothing to go
        // back to.
        if (m_modeId == 0 || !m_screen)
            return;
        // The id names one exact mode even where several share a size; 786 is written as 0x312.
        char id[32];
        std::snprintf(id, sizeof id, "0x%llx", static_cast<unsigned long long>(m_modeId));
        // Goes through the xrandr program, so the way back does not depend on the driver being
        // tested.
        xtools::run({"xrandr", "-d", m_display, "--fb",
                     std::to_string(m_screen->widthPx) + "x" + std::to_string(m_screen->heightPx),
                     "--output", m_output, "--mode", id, "--pos", "0x0"});
    }
    DisplayPort &port() override { return m_driver; }
    std::optional<Seen> seen() override { return SeenOn(m_display); }

private:
    std::string m_display;
    XrandrDisplayDriver m_driver;
    std::string m_output;
    uint64_t m_modeId = 0;
    std::optional<xtools::Screen> m_screen;
};

class XwaylandRig : public Rig
{
public:
    XwaylandRig() : m_driver(m_weston.display()) {}
    bool started() const { return m_weston.started(); }
    const std::string &failure() const { return m_weston.failure(); }
    DisplayPort &port() override { return m_driver; }
    std::optional<Seen> seen() override { return SeenOn(m_weston.display()); }

private:
    // Must stay declared before m_driver: the driver's constructor needs its display name, and
    // members are destroyed in reverse, so the server outlives the driver.
    xtools::PrivateWeston m_weston;
    XrandrDisplayDriver m_driver;
};

class NoServerRig : public Rig
{
public:
    DisplayPort &port() override { return m_driver; }
    std::optional<Seen> seen() override { return std::nullopt; }

private:
    XrandrDisplayDriver m_driver{":5999"};
};

// Returns null with the reason in why when this machine cannot provide the variant.
std::unique_ptr<Rig> MakeXrandr(Variant variant, std::string &why)
{
    switch (variant) {
    case Variant::Switching: {
        const auto display = xtest::Display();
        if (!display || !xtest::CanSwitchModes()) {
            why = "needs the test Xorg with the dummy driver (HOSTLENS_TEST_XSERVER=xorg)";
            return nullptr;
        }
        return std::make_unique<XrandrRig>(*display);
    }
    case Variant::Refusing: {
        if (!xtools::PrivateWeston::installed()) {
            why = "weston is not installed (Debian: weston, xwayland)";
            return nullptr;
        }
        auto rig = std::make_unique<XwaylandRig>();
        if (!rig->started()) {
            why = rig->failure();
            return nullptr;
        }
        return rig;
    }
    case Variant::Absent: {
        // An X server for display :5999 would have its socket at this path; NoServerRig relies on
        // nothing being there.
        struct stat st;
        if (stat("/tmp/.X11-unix/X5999", &st) == 0) {
            why = "display :5999 exists here";
            return nullptr;
        }
        return std::make_unique<NoServerRig>();
    }
    }
    return nullptr;
}

INSTANTIATE_TEST_SUITE_P(X11, DisplayPortContract,
                         ::testing::Values(Factory{"Xrandr", MakeXrandr}), NameOf);

} // namespace

// The display port's contract for the Wayland drivers: the wlroots and KDE Plasma ones on the
// tests' fake compositor (no compositor here offers two fixed modes), the read-only one on a real
// headless Weston, and each after its compositor has gone. A second connection of its own is the
// observer on Weston.
#include "display_port_contract.h"
#include "wayland_rigs.h"

#include <cmath>

namespace
{

using namespace contract;

Seen SeenOfMode(const wlfake::Mode &m)
{
    return {m.widthPx, m.heightPx, static_cast<int32_t>(std::lround(m.refreshMilliHz / 1000.0))};
}

class WaylandRig : public Rig
{
public:
    explicit WaylandRig(wlrig::Rig rig) : m_rig(std::move(rig)) {}
    DisplayPort &port() override { return *m_rig.driver; }
    std::optional<Seen> seen() override
    {
        if (m_rig.fake) {
            const std::vector<wlfake::Head> heads = m_rig.fake->heads();
            if (heads.empty())
                return std::nullopt;
            const wlfake::Head &head = heads.front();
            if (head.custom)
                return SeenOfMode(*head.custom);
            if (head.current < 0 || size_t(head.current) >= head.modes.size())
                return std::nullopt;
            return SeenOfMode(head.modes[size_t(head.current)]);
        }
        // A real compositor: what another client of it reads.
        std::unique_ptr<DisplayPort> other = OpenWaylandDisplayDriver(m_rig.real->socketPath());
        if (!other)
            return std::nullopt;
        const CurrentDisplayMode now = other->currentMode();
        return Seen{now.widthPx, now.heightPx, now.refreshHz};
    }
    wlrig::Rig &rig() { return m_rig; }

private:
    wlrig::Rig m_rig;
};

std::unique_ptr<Rig> Make(wlrig::Rig (*open)(), Variant variant, std::string &why)
{
    switch (variant) {
    case Variant::Switching:
    case Variant::Absent: {
        auto rig = std::make_unique<WaylandRig>(open());
        if (!rig->rig()) {
            why = rig->rig().failure;
            return nullptr;
        }
        if (variant == Variant::Absent) {
            rig->rig().fake->stop(); // the compositor goes away under the driver
        }
        return rig;
    }
    case Variant::Refusing: {
        if (!wltools::PrivateWeston::installed()) {
            why = "weston is not installed (Debian: weston)";
            return nullptr;
        }
        auto rig = std::make_unique<WaylandRig>(wlrig::weston());
        if (!rig->rig()) {
            why = rig->rig().failure;
            return nullptr;
        }
        return rig;
    }
    }
    return nullptr;
}

INSTANTIATE_TEST_SUITE_P(
    Wayland, DisplayPortContract,
    ::testing::Values(
        Factory{"Wlroots",
                [](Variant v, std::string &why) {
                    return Make([] { return wlrig::fakeWlroots(wlrig::fakeHeads(1, 5)); }, v,
                                why);
                }},
        Factory{"Plasma",
                [](Variant v, std::string &why) {
                    return Make([] { return wlrig::fakePlasma(wlrig::fakeHeads(1, 5)); }, v,
                                why);
                }}),
    NameOf);

} // namespace

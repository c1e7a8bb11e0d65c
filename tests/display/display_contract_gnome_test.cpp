// The display port's contract for the GNOME driver: against the fake display configuration, and
// against real mutter, as the X11 window manager of a private dummy-driver Xorg and as a Wayland
// compositor nested on it. Each real mutter runs in a private session and must store nothing.
#include "display_driver_gnome_qt.h"
#include "display_port_contract.h"
#include "gnome_test_tools.h"
#include "x_test_tools.h"

#include <cmath>
#include <sstream>

namespace
{

using namespace contract;
using namespace gnometest;

// Several modes on one monitor: two that read alike in whole hertz, and one smaller than mutter
// would list, which the driver lists all the same as it is given.
const char *FakeScript = R"({
  "monitors": [{"connector": "DP-1", "vendor": "ACME", "product": "Panel", "serial": "7",
    "modes": [
      {"id": "1920x1080@60.000", "width": 1920, "height": 1080, "refresh": 60.0,
       "scales": [1.0, 2.0], "current": true, "preferred": true},
      {"id": "1280x1024@75.025", "width": 1280, "height": 1024, "refresh": 75.0247},
      {"id": "1024x768@60.004", "width": 1024, "height": 768, "refresh": 60.0038},
      {"id": "1024x768@59.940", "width": 1024, "height": 768, "refresh": 59.94},
      {"id": "640x480@59.940", "width": 640, "height": 480, "refresh": 59.94}]}],
  "logical": [{"x": 0, "y": 0, "scale": 1.0, "primary": true, "monitors": ["DP-1"]}],
  "serial": 3, "bump": true})";

class FakeConfigRig : public Rig
{
public:
    explicit FakeConfigRig(bool allowed)
    {
        if (!fake.started())
            return;
        fake.script(FakeScript);
        if (!allowed)
            fake.script(R"({"allowed": false})");
        driver = std::make_unique<GnomeDisplayDriver>(session.connect(), 32);
    }
    DisplayPort &port() override { return *driver; }
    std::optional<Seen> seen() override
    {
        const auto now = fake.inForce();
        if (!now)
            return std::nullopt;
        return Seen{now->widthPx, now->heightPx,
                    static_cast<int32_t>(std::lround(now->refreshHz))};
    }
    ~FakeConfigRig() override
    {
        // Whatever the test did, the temporary method alone.
        for (const std::string &apply : fake.applies())
            EXPECT_EQ(apply.rfind("method=1 ", 0), 0u) << apply;
    }

    PrivateSession session;
    FakeDisplayConfig fake{session};
    std::unique_ptr<GnomeDisplayDriver> driver;
};

// A bus with nobody serving mutter's display configuration on it.
class NoMutterRig : public Rig
{
public:
    NoMutterRig() : driver(session.connect(), 32) {}
    DisplayPort &port() override { return driver; }
    std::optional<Seen> seen() override { return std::nullopt; }

    PrivateSession session;
    GnomeDisplayDriver driver;
};

// Real mutter in a private session on a private Xorg, X11 or nested.
class MutterRig : public Rig
{
public:
    MutterRig(PrivateMutter::Kind kind, bool allowed)
        : m_kind(kind)
    {
        if (!m_xorg.started()) {
            m_why = m_xorg.failure();
            return;
        }
        std::map<std::string, std::string> env;
        if (!allowed)
            env["XDG_CONFIG_DIRS"] = WriteNoChangesPolicy(m_policy);
        m_mutter = std::make_unique<PrivateMutter>(
            m_session, kind, m_xorg.display(), "1280x720@60:1024x768@60:800x600@75:640x480@60",
            env);
        if (!m_mutter->started()) {
            m_why = m_mutter->failure();
            return;
        }
        // As the program does: the X server's bits per pixel under X11, 32 on Wayland.
        const int32_t bpp = kind == PrivateMutter::Kind::X11
                                ? xtools::screenOf(m_xorg.display())->bitsPerPixel
                                : 32;
        m_driver = std::make_unique<GnomeDisplayDriver>(m_session.connect(), bpp);
    }
    ~MutterRig() override
    {
        m_driver.reset();
        if (m_mutter) {
            m_mutter->stop();
            EXPECT_EQ(m_session.storedConfigurations(), std::vector<std::string>{})
                << "mutter stored a configuration";
        }
    }
    bool ready() const { return m_driver != nullptr; }
    const std::string &why() const { return m_why; }
    DisplayPort &port() override { return *m_driver; }
    std::optional<Seen> seen() override
    {
        if (m_kind == PrivateMutter::Kind::X11) {
            const auto server = xtools::query(m_xorg.display());
            const xtools::Output *device = server ? server->device() : nullptr;
            if (device)
                for (const xtools::Mode &m : device->modes)
                    if (m.current)
                        return Seen{m.widthPx, m.heightPx,
                                    static_cast<int32_t>(std::lround(m.refreshHz))};
            return std::nullopt;
        }
        // Nested, mutter draws its screen into one window of the X server, "mutter".
        const proc::Output tree =
            proc::Run({"xwininfo", "-root", "-tree"}, {{"DISPLAY", m_xorg.display()}});
        std::istringstream lines(tree.out);
        std::string line;
        while (std::getline(lines, line)) {
            const size_t name = line.find("\"mutter\":");
            if (name == std::string::npos)
                continue;
            int w = 0, h = 0;
            const size_t size = line.find(")  ", name);
            if (size != std::string::npos &&
                std::sscanf(line.c_str() + size + 3, "%dx%d", &w, &h) == 2)
                return Seen{w, h, 0};
        }
        return std::nullopt;
    }

private:
    PrivateMutter::Kind m_kind;
    PrivateXorg m_xorg;
    PrivateSession m_session;
    testsupport::ScratchDir m_policy{"hostlens-policy"};
    std::unique_ptr<PrivateMutter> m_mutter;
    std::unique_ptr<GnomeDisplayDriver> m_driver;
    std::string m_why;
};

std::unique_ptr<Rig> MakeFake(Variant variant, std::string &why)
{
    if (variant == Variant::Absent)
        return std::make_unique<NoMutterRig>();
    auto rig = std::make_unique<FakeConfigRig>(variant == Variant::Switching);
    if (!rig->driver) {
        why = "the fake display configuration did not start";
        return nullptr;
    }
    return rig;
}

std::unique_ptr<Rig> MakeMutter(PrivateMutter::Kind kind, Variant variant, std::string &why)
{
    if (!PrivateMutter::installed()) {
        why = "mutter is not installed (Debian: mutter)";
        return nullptr;
    }
    if (variant == Variant::Absent)
        return std::make_unique<NoMutterRig>(); // no mutter: what a session without one shows
    auto rig = std::make_unique<MutterRig>(kind, variant == Variant::Switching);
    if (!rig->ready()) {
        why = rig->why();
        return nullptr;
    }
    return rig;
}

INSTANTIATE_TEST_SUITE_P(
    Gnome, DisplayPortContract,
    ::testing::Values(Factory{"FakeDisplayConfig", MakeFake},
                      Factory{"MutterX11",
                              [](Variant v, std::string &why) {
                                  return MakeMutter(PrivateMutter::Kind::X11, v, why);
                              }},
                      Factory{"MutterNested",
                              [](Variant v, std::string &why) {
                                  return MakeMutter(PrivateMutter::Kind::Nested, v, why);
                              }}),
    NameOf);

} // namespace

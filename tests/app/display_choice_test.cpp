// The program's choice of display driver at start, and the session bus it looks on: a bus with
// mutter's display configuration on it gives the GNOME driver; else a Wayland compositor in
// WAYLAND_DISPLAY gives the Wayland driver its registry calls for; anything else X11's; no bus is
// ever started for the look.
#include "composition_linux.h"
#include "display_driver_gnome_qt.h"
#include "display_driver_xrandr.h"
#include "gnome_test_tools.h"
#include "scratch_dir.h"
#include "session_bus_qt.h"
#include "wayland_rigs.h"
#include "x_test_env.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <optional>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace
{

using namespace gnometest;

// Sets environment variables for one test and puts them back after it.
class Environment
{
public:
    // An empty optional means the variable was not set before, so it is removed again rather than
    // left as an empty string.
    ~Environment()
    {
        for (const auto &[name, value] : m_saved)
            value ? ::setenv(name.c_str(), value->c_str(), 1) : ::unsetenv(name.c_str());
    }
    // A null value removes the variable, which is not the same as setting it to empty text.
    void set(const std::string &name, const char *value)
    {
        // Only the first call for a name saves the old value. A second call would otherwise save
        // the test's own value, and the destructor would put that back.
        if (!m_saved.count(name)) {
            const char *was = std::getenv(name.c_str());
            m_saved[name] = was ? std::optional<std::string>(was) : std::nullopt;
        }
        value ? ::setenv(name.c_str(), value, 1) : ::unsetenv(name.c_str());
    }

private:
    std::map<std::string, std::optional<std::string>> m_saved;
};

// An address given in DBUS_SESSION_BUS_ADDRESS is returned as it stands, even with a socket in the
// runtime directory. Without one, the answer is the file named bus in XDG_RUNTIME_DIR, provided it
// is a socket; an ordinary file, a missing or relative directory, or no directory gives empty
// text.
TEST(SessionBusAddress, IsTheSessionsOwnOrNone)
{
    testsupport::ScratchDir dir("hostlens-bus-address");
    ASSERT_TRUE(dir.made());
    // The space is there to check escaping: it must come out as %20 in the address.
    const std::string withSocket = dir.path("with socket");
    const std::string withFile = dir.path("with-file");
    std::filesystem::create_directories(withSocket);
    std::filesystem::create_directories(withFile);
    dir.write("with-file/bus", "not a socket");
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un at{};
    at.sun_family = AF_UNIX;
    const std::string socketPath = withSocket + "/bus";
    std::snprintf(at.sun_path, sizeof at.sun_path, "%s", socketPath.c_str());
    // Binding creates the socket file, so its directory has to exist first. Nothing listens on it,
    // so the expected address cannot depend on a successful connection.
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr *>(&at), sizeof at), 0);

    const struct {
        const char *address;
        std::string runtime;
        std::string expected;
    } cases[] = {
        {"unix:path=/run/user/1000/bus", withSocket, "unix:path=/run/user/1000/bus"},
        {nullptr, withSocket, "unix:path=" + dir.path() + "/with%20socket/bus"},
        {nullptr, withFile, ""},
        {nullptr, dir.path("missing"), ""},
        {nullptr, "relative/dir", ""},
        {nullptr, "", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.runtime);
        // Made anew for each row, so both variables are back to their old values before the next
        // one.
        Environment env;
        env.set("DBUS_SESSION_BUS_ADDRESS", c.address);
        // An empty runtime in the table stands for the variable not being set at all.
        env.set("XDG_RUNTIME_DIR", c.runtime.empty() ? nullptr : c.runtime.c_str());
        EXPECT_EQ(SessionBusAddress(), c.expected);
    }
    ::close(fd);
}

// The current mode comes first and a smaller one second, so a test can tell the current mode from
// the mode at index 1.
const char *OneMonitor = R"({
  "monitors": [{"connector": "DP-1", "modes": [
    {"id": "1920x1080@60.000", "width": 1920, "height": 1080, "refresh": 60.0, "current": true},
    {"id": "1024x768@60.004", "width": 1024, "height": 768, "refresh": 60.0038}]}],
  "logical": [{"x": 0, "y": 0, "scale": 1.0, "primary": true, "monitors": ["DP-1"]}]})";

TEST(DisplayChoice, WithoutGnomeOnTheBusOrWithoutABusItIsX11s)
{
    PrivateSession session;
    ASSERT_TRUE(session.started());
    // The fallback name lets the test go on where there is no X display to use; the check is on
    // the driver's type, not on a mode list.
    const std::string display = xtest::Display().value_or(":5999");
    for (bool bus : {false, true}) {
        SCOPED_TRACE(bus ? "a bus without mutter" : "no bus");
        LinuxDisplay chosen(display, [&] {
            // A QDBusConnection made from a name nobody registered is a disconnected one, which
            // stands for a session without a bus.
            return bus ? session.connect() : QDBusConnection(QStringLiteral("no bus"));
        });
        // Casting a pointer gives null for another driver type, so a wrong choice fails the check
        // instead of throwing.
        EXPECT_NE(dynamic_cast<const XrandrDisplayDriver *>(&chosen.chosen()), nullptr);
    }
}

// The second row also sets WAYLAND_DISPLAY, which shows that mutter on the bus is preferred over
// the Wayland drivers.
TEST(DisplayChoice, MuttersDisplayConfigurationOnTheBusIsGnomes)
{
    PrivateSession session;
    FakeDisplayConfig fake(session);
    ASSERT_TRUE(fake.started());
    fake.script(OneMonitor);
    const std::optional<std::string> display = xtest::Display();
    // On X11 the depth is the X server's, on Wayland 32 whatever the X server has.
    const struct {
        const char *wayland;
        // Worked out per row: an X display of 24 bits, say, would give 24 in the first row and
        // still 32 in the second. Without an X display, or where its depth cannot be read, the
        // first row expects 32 too.
        int32_t bitsPerPixel;
    } cases[] = {
        {nullptr, display ? XBitsPerPixel(*display).value_or(32) : 32},
        {"wayland-0", 32},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.wayland ? c.wayland : "X11");
        Environment env;
        env.set("WAYLAND_DISPLAY", c.wayland);
        LinuxDisplay chosen(display.value_or(":5999"), [&] { return session.connect(); });
        // Fatal, since the mode checks below mean nothing for another driver.
        ASSERT_NE(dynamic_cast<const GnomeDisplayDriver *>(&chosen.chosen()), nullptr);
        ModeRecord r;
        // Modes count from 0, so 1 is the 1024x768 entry of the script.
        ASSERT_TRUE(chosen.enumerateMode(1, r));
        EXPECT_EQ(r.dmPelsWidth, 1024);
        EXPECT_EQ(r.dmBitsPerPel, c.bitsPerPixel);
        // The size and the rate of 60 come from the mode marked current, the depth from the row.
        EXPECT_EQ(chosen.currentMode(), CurrentDisplayMode(1920, 1080, c.bitsPerPixel, 60));
        EXPECT_TRUE(chosen.allowsModeChanges());
    }
}

// Both rows have no bus, so the choice falls to WAYLAND_DISPLAY, and the kind of driver must
// follow from what the fake compositor offers.
TEST(DisplayChoice, WithoutGnomeAWaylandSessionGetsTheDriverItsCompositorCallsFor)
{
    const std::string display = xtest::Display().value_or(":5999");
    const struct {
        const char *what;
        wlrig::Rig (*open)();
        WaylandDisplayDriver::Kind kind;
    } cases[] = {
        {"wlroots", [] { return wlrig::fakeWlroots(); }, WaylandDisplayDriver::Kind::Wlroots},
        {"Plasma", [] { return wlrig::fakePlasma(); }, WaylandDisplayDriver::Kind::Plasma},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Declared before env and chosen, so it is destroyed after them and the compositor is
        // still there while the driver is in use.
        wlrig::Rig rig = c.open();
        ASSERT_TRUE(rig) << rig.failure;
        Environment env;
        env.set("WAYLAND_DISPLAY", rig.fake->socketPath().c_str());
        LinuxDisplay chosen(display, [] { return QDBusConnection(QStringLiteral("no bus")); });
        const auto *wayland = dynamic_cast<const WaylandDisplayDriver *>(&chosen.chosen());
        // Fatal, because the next line reads the kind through this pointer.
        ASSERT_NE(wayland, nullptr);
        EXPECT_EQ(wayland->kind(), c.kind);
    }

    // A WAYLAND_DISPLAY where no compositor listens leaves X11's.
    testsupport::ScratchDir dir("hostlens-no-compositor");
    ASSERT_TRUE(dir.made());
    Environment env;
    // The directory is new and empty, so no socket can exist under this name.
    env.set("WAYLAND_DISPLAY", dir.path("nobody").c_str());
    LinuxDisplay chosen(display, [] { return QDBusConnection(QStringLiteral("no bus")); });
    EXPECT_NE(dynamic_cast<const XrandrDisplayDriver *>(&chosen.chosen()), nullptr);
}

} // namespace

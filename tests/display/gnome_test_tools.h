#pragma once

// What the GNOME driver's tests start: a private session (its own HOME, XDG folders and session
// bus), the fake display configuration on it, a private dummy-driver Xorg, and a real mutter.
// Every one of them is stopped, by its PID, when its object goes.
#include "child_process.h"
#include "scratch_dir.h"

#include <QDBusConnection>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace gnometest
{

// A folder with home/, home/.config and runtime/ (0700), and a session bus listening in
// runtime/bus that activates no services.
class PrivateSession
{
public:
    PrivateSession();
    ~PrivateSession();
    PrivateSession(const PrivateSession &) = delete;
    PrivateSession &operator=(const PrivateSession &) = delete;

    bool started() const { return !m_address.empty(); }
    const std::string &address() const { return m_address; }
    std::string runtimeDir() const { return m_dir.path("runtime"); }
    // HOME, XDG_CONFIG_HOME, XDG_DATA_HOME, XDG_CACHE_HOME, XDG_RUNTIME_DIR and
    // DBUS_SESSION_BUS_ADDRESS for a program of this session.
    std::map<std::string, std::string> environment() const;
    // A connection of this process to the bus, under a name of its own.
    QDBusConnection connect() const;
    // Every monitors.xml anywhere under the folder: mutter's stored configuration.
    std::vector<std::string> storedConfigurations() const;
    // Ends the bus, as a crash of it would.
    void killBus();

private:
    testsupport::ScratchDir m_dir{"hostlens-gnome"};
    std::unique_ptr<proc::Background> m_bus;
    std::string m_address;
};

// Polls until `name` has an owner on `bus`.
bool WaitForName(const QDBusConnection &bus, const char *name, int ms = 15000);

// The fake display configuration (fake_display_config.py) on a session's bus.
class FakeDisplayConfig
{
public:
    explicit FakeDisplayConfig(const PrivateSession &session);
    ~FakeDisplayConfig();
    FakeDisplayConfig(const FakeDisplayConfig &) = delete;
    FakeDisplayConfig &operator=(const FakeDisplayConfig &) = delete;

    bool started() const { return m_started; }
    // Merges the keys of a JSON object into the fake's script.
    bool script(const std::string &json);
    // One line per apply received: "method=1 serial=5 0,0@1/0*:DP-1=1920x1080@60.000 ...".
    std::vector<std::string> applies();
    // The primary logical monitor's mode as the fake holds it: width, height and rate.
    struct InForce {
        int32_t widthPx = 0;
        int32_t heightPx = 0;
        double refreshHz = 0;
    };
    std::optional<InForce> inForce();
    void pause();  // SIGSTOP: it no longer answers, as a hung mutter
    void resume(); // SIGCONT, and back once it has answered the calls that came meanwhile
    void stop();

private:
    QDBusConnection m_bus;
    std::unique_ptr<proc::Background> m_process;
    bool m_started = false;
    bool m_paused = false;
};

// A private Xorg with the dummy driver (scripts/xserver.sh), whose modes can be switched; as
// root only (elsewhere started() is false and the tests skip).
class PrivateXorg
{
public:
    PrivateXorg();
    ~PrivateXorg();
    PrivateXorg(const PrivateXorg &) = delete;
    PrivateXorg &operator=(const PrivateXorg &) = delete;

    bool started() const { return !m_display.empty(); }
    const std::string &display() const { return m_display; }
    const std::string &failure() const { return m_failure; }

private:
    testsupport::ScratchDir m_state{"hostlens-xorg"};
    std::string m_display;
    std::string m_failure;
};

// A real mutter in a private session: the X11 window manager of `display`, or a Wayland
// compositor nested in a window on it with the modes of `modeSpecs`
// ("1280x720@60:1024x768@60"). Ready once its display configuration answers.
// A folder holding a system-level monitors.xml that forbids changes over the bus, for
// XDG_CONFIG_DIRS: an administrator's policy.
std::string WriteNoChangesPolicy(const testsupport::ScratchDir &folder);

class PrivateMutter
{
public:
    enum class Kind { X11, Nested };
    PrivateMutter(const PrivateSession &session, Kind kind, const std::string &display,
                  const std::string &modeSpecs = {},
                  const std::map<std::string, std::string> &extraEnv = {});
    ~PrivateMutter();
    PrivateMutter(const PrivateMutter &) = delete;
    PrivateMutter &operator=(const PrivateMutter &) = delete;

    static bool installed();
    bool started() const { return m_started; }
    const std::string &failure() const { return m_failure; }
    // The Wayland socket of a nested mutter, in the session's runtime folder.
    const std::string &waylandDisplay() const { return m_socket; }
    pid_t pid() const { return m_process ? m_process->pid() : -1; }
    void stop();

private:
    std::unique_ptr<proc::Background> m_process;
    std::string m_socket;
    std::string m_failure;
    bool m_started = false;
};

} // namespace gnometest

/*
 * Starts and stops the processes that the GNOME driver's tests run against, and talks to them over
 * D-Bus. A session comes first: its constructor makes the folders, launches a bus in them and
 * keeps the address only once a client has connected. The fake and mutter take that address and
 * environment when they are constructed, then poll the bus until their service can be used. A
 * start that fails leaves started() false, so callers check it before going on. Each process is
 * held by its object and ends with it.
 */
#include "gnome_test_tools.h"

#include <QDBusArgument>
#include <QDBusMessage>

#include <atomic>
#include <csignal>
#include <filesystem>
#include <sys/stat.h>

namespace gnometest
{

namespace
{

using namespace std::chrono_literals;

// A session bus that starts nothing on anybody's behalf, shared with the end-to-end tests.
const char *BusConfig = HOSTLENS_SOURCE_DIR "/tests/support/private-session-bus.conf";

// Qt keeps bus connections in a process-wide table by name, and asking for a name already there
// returns the existing connection. The counter gives every caller a new one: hostlens-test-0,
// hostlens-test-1 and so on.
QString uniqueName()
{
    static std::atomic<int> next{0};
    return QStringLiteral("hostlens-test-%1").arg(next++);
}

bool hasOwner(const QDBusConnection &bus, const char *name)
{
    QDBusMessage ask = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("NameHasOwner"));
    ask << QString::fromLatin1(name);
    // The copy stands for the same connection. An error or no answer within 2 seconds is not a
    // ReplyMessage, so it counts as having no owner.
    const QDBusMessage reply = QDBusConnection(bus).call(ask, QDBus::Block, 2000);
    return reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty() &&
           reply.arguments().at(0).toBool();
}

// True once GetCurrentState lists at least one lit logical monitor.
bool displayConfigAnswers(const QDBusConnection &bus)
{
    const QDBusMessage reply = QDBusConnection(bus).call(
        QDBusMessage::createMethodCall(QStringLiteral("org.gnome.Mutter.DisplayConfig"),
                                       QStringLiteral("/org/gnome/Mutter/DisplayConfig"),
                                       QStringLiteral("org.gnome.Mutter.DisplayConfig"),
                                       QStringLiteral("GetCurrentState")),
        QDBus::Block, 2000);
    // A full reply has four values: serial, monitors, logical monitors and properties. The third
    // is read below.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() != 4)
        return false;
    const QDBusArgument logical = qvariant_cast<QDBusArgument>(reply.arguments().at(2));
    logical.beginArray();
    // Taken before the loop, which moves the same argument to its end and would make this false
    // every time.
    const bool any = !logical.atEnd();
    while (!logical.atEnd())
        logical.asVariant(); // each one read whole
    logical.endArray();
    return any;
}

} // namespace

// An early return or a bus that never answers leaves m_address empty, which is what started()
// tests.
PrivateSession::PrivateSession()
{
    if (!m_dir.made())
        return;
    std::filesystem::create_directories(m_dir.path("home/.config"));
    std::filesystem::create_directories(m_dir.path("runtime"));
    ::chmod(runtimeDir().c_str(), 0700);
    const std::string socket = runtimeDir() + "/bus";
    // With --nofork the daemon remains the process started here, so m_bus holds the PID that
    // killBus() signals.
    m_bus = std::make_unique<proc::Background>(
        std::vector<std::string>{"dbus-daemon", std::string("--config-file=") + BusConfig,
                                 "--nofork", "--nopidfile", "--address=unix:path=" + socket},
        std::map<std::string, std::string>{}, m_dir.path("bus.log"));
    const std::string address = "unix:path=" + socket;
    // Ready once a client can connect and say hello.
    if (proc::WaitUntil(
            [&] {
                struct stat st;
                // Until the daemon has made its socket there is nothing to connect to, so this
                // poll ends without trying.
                if (::stat(socket.c_str(), &st) != 0)
                    return false;
                const QString name = uniqueName();
                const bool up = QDBusConnection::connectToBus(QString::fromStdString(address), name)
                                    .isConnected();
                // Takes the trial connection out of Qt's table; otherwise each poll would leave
                // another name behind.
                QDBusConnection::disconnectFromBus(name);
                return up;
            },
            15s))
        m_address = address;
}

PrivateSession::~PrivateSession()
{
    m_bus.reset();
}

std::map<std::string, std::string> PrivateSession::environment() const
{
    return {{"HOME", m_dir.path("home")},
            {"XDG_CONFIG_HOME", m_dir.path("home/.config")},
            {"XDG_DATA_HOME", m_dir.path("home/.local/share")},
            {"XDG_CACHE_HOME", m_dir.path("home/.cache")},
            {"XDG_RUNTIME_DIR", runtimeDir()},
            {"DBUS_SESSION_BUS_ADDRESS", m_address}};
}

QDBusConnection PrivateSession::connect() const
{
    return QDBusConnection::connectToBus(QString::fromStdString(m_address), uniqueName());
}

std::vector<std::string> PrivateSession::storedConfigurations() const
{
    std::vector<std::string> found;
    std::error_code error;
    // The error_code form reports a folder that cannot be read through `error` instead of
    // throwing. If the top folder cannot be opened, the iterator is already at its end and the
    // result is empty.
    for (auto it = std::filesystem::recursive_directory_iterator(
             m_dir.path(), std::filesystem::directory_options::skip_permission_denied, error);
         it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
        if (error)
            break;
        if (it->path().filename() == "monitors.xml")
            found.push_back(it->path().string());
    }
    return found;
}

// SIGKILL gives the daemon no chance to close down in order. The wait, at most 5 seconds, lets
// callers go on with the bus already gone. m_address is kept, so started() still returns true
// afterwards.
void PrivateSession::killBus()
{
    if (m_bus && m_bus->pid() > 0)
        ::kill(m_bus->pid(), SIGKILL);
    if (m_bus)
        m_bus->waitFor(5s);
}

bool WaitForName(const QDBusConnection &bus, const char *name, int ms)
{
    return proc::WaitUntil([&] { return hasOwner(bus, name); }, std::chrono::milliseconds(ms));
}

FakeDisplayConfig::FakeDisplayConfig(const PrivateSession &session) : m_bus(session.connect())
{
    if (!session.started())
        return;
    m_process = std::make_unique<proc::Background>(
        std::vector<std::string>{"/usr/bin/python3", HOSTLENS_FAKE_DISPLAY_CONFIG,
                                 session.address()},
        session.environment(), session.runtimeDir() + "/fake.log");
    // The fake counts as started when it owns mutter's bus name, the same name the driver would
    // find a real mutter under.
    m_started = WaitForName(m_bus, "org.gnome.Mutter.DisplayConfig");
}

FakeDisplayConfig::~FakeDisplayConfig()
{
    stop();
}

bool FakeDisplayConfig::script(const std::string &json)
{
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.gnome.Mutter.DisplayConfig"),
        QStringLiteral("/org/gnome/Mutter/DisplayConfig"),
        QStringLiteral("org.hostlens.Test.FakeDisplayConfig"), QStringLiteral("Script"));
    call << QString::fromStdString(json);
    return m_bus.call(call, QDBus::Block, 5000).type() == QDBusMessage::ReplyMessage;
}

// An empty list means either that nothing was applied or that the call failed or timed out after 5
// seconds.
std::vector<std::string> FakeDisplayConfig::applies()
{
    const QDBusMessage reply = m_bus.call(
        QDBusMessage::createMethodCall(QStringLiteral("org.gnome.Mutter.DisplayConfig"),
                                       QStringLiteral("/org/gnome/Mutter/DisplayConfig"),
                                       QStringLiteral("org.hostlens.Test.FakeDisplayConfig"),
                                       QStringLiteral("Applies")),
        QDBus::Block, 5000);
    std::vector<std::string> lines;
    if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty())
        for (const QString &line : reply.arguments().at(0).toStringList())
            lines.push_back(line.toStdString());
    return lines;
}

std::optional<FakeDisplayConfig::InForce> FakeDisplayConfig::inForce()
{
    const QDBusMessage reply = m_bus.call(
        QDBusMessage::createMethodCall(QStringLiteral("org.gnome.Mutter.DisplayConfig"),
                                       QStringLiteral("/org/gnome/Mutter/DisplayConfig"),
                                       QStringLiteral("org.hostlens.Test.FakeDisplayConfig"),
                                       QStringLiteral("InForce")),
        QDBus::Block, 5000);
    // Width, height and rate must all be there; an error, a timeout or another count gives nullopt
    // rather than zeros.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() != 3)
        return std::nullopt;
    return InForce{reply.arguments().at(0).toInt(), reply.arguments().at(1).toInt(),
                   reply.arguments().at(2).toDouble()};
}

void FakeDisplayConfig::pause()
{
    if (m_process && m_process->running()) {
        ::kill(m_process->pid(), SIGSTOP);
        // Remembered so that resume() sends SIGCONT and makes its waiting call only after a real
        // pause.
        m_paused = true;
    }
}

void FakeDisplayConfig::resume()
{
    if (!m_process || !m_paused)
        return;
    ::kill(m_process->pid(), SIGCONT);
    m_paused = false;
    // The calls that came meanwhile wait in its queue; a call of the driver's sent now would be
    // answered after all of them, which on a busy machine can take longer than a reading may.
    // One of ours, answered once they are, sees them through.
    applies();
}

// May be called again, as the destructor does after an explicit stop: with no process left,
// resume() returns at once and the reset does nothing.
void FakeDisplayConfig::stop()
{
    resume(); // a stopped process would not see the end it is sent
    m_process.reset();
}

PrivateXorg::PrivateXorg()
{
    if (::geteuid() != 0) {
        m_failure = "not root: the dummy-driver Xorg cannot start";
        return;
    }
    const proc::Output o = proc::Run(
        {std::string(HOSTLENS_SOURCE_DIR) + "/scripts/xserver.sh", "start", m_state.path()});
    // "DISPLAY KIND": only Xorg, whose modes really switch, serves these tests.
    const size_t blank = o.out.find(' ');
    // For ":7 xorg" the blank is at 2, the four characters from 3 match and m_display becomes
    // ":7". Only those four are compared, so a line end after them does no harm. Any other kind
    // leaves m_display empty and the output in m_failure.
    if (o.exitCode == 0 && blank != std::string::npos && o.out.compare(blank + 1, 4, "xorg") == 0)
        m_display = o.out.substr(0, blank);
    else
        m_failure = "the dummy-driver Xorg did not start: " + o.out;
}

PrivateXorg::~PrivateXorg()
{
    // Depends on the state folder, not on m_display, so the script is also told to stop when its
    // start was turned down above.
    if (m_state.made())
        proc::Run(
            {std::string(HOSTLENS_SOURCE_DIR) + "/scripts/xserver.sh", "stop", m_state.path()});
}

bool PrivateMutter::installed()
{
    return proc::Run({"mutter", "--version"}).exitCode == 0;
}

// The caller's folder must outlive the mutter that reads it; the returned path is what goes into
// XDG_CONFIG_DIRS.
std::string WriteNoChangesPolicy(const testsupport::ScratchDir &folder)
{
    folder.write("monitors.xml",
                 "<monitors version=\"2\"><policy><dbus>no</dbus></policy></monitors>\n");
    return folder.path();
}

PrivateMutter::PrivateMutter(const PrivateSession &session, Kind kind, const std::string &display,
                             const std::string &modeSpecs,
                             const std::map<std::string, std::string> &extraEnv)
{
    if (!session.started()) {
        m_failure = "no private session bus";
        return;
    }
    std::map<std::string, std::string> env = session.environment();
    env["DISPLAY"] = display;
    // Blank whatever desktop the tests themselves run in, so that mutter's only display to go by
    // is the one given.
    env["WAYLAND_DISPLAY"] = "";
    env["XDG_SESSION_TYPE"] = "";
    env["XDG_CURRENT_DESKTOP"] = "";
    // Applied after the defaults, so a caller can override any of them. The nested mode list is
    // set later still and wins over an entry of the same name.
    for (const auto &[key, value] : extraEnv)
        env[key] = value;
    std::vector<std::string> argv;
    if (kind == Kind::X11) {
        // With --replace mutter takes over from a window manager already running on that display.
        argv = {"mutter", "--x11", "--replace"};
    } else {
        // --no-x11: without it mutter takes the lowest free X display for its Xwayland.
        m_socket = "hostlens-mutter";
        argv = {"mutter", "--wayland", "--nested", "--no-x11", "--wayland-display", m_socket};
        env["MUTTER_DEBUG_DUMMY_MODE_SPECS"] = modeSpecs;
    }
    m_process = std::make_unique<proc::Background>(argv, env, session.runtimeDir() + "/mutter.log");
    const QDBusConnection bus = session.connect();
    // The wait also ends when mutter exits, so a failed launch does not use up the 20 seconds.
    // That makes the second running() necessary: it tells an answer from an exit.
    m_started =
        proc::WaitUntil([&] { return !m_process->running() || displayConfigAnswers(bus); }, 20s) &&
        m_process->running();
    if (!m_started)
        m_failure = "mutter did not start; see " + session.runtimeDir() + "/mutter.log";
}

PrivateMutter::~PrivateMutter()
{
    stop();
}

// Ends the process and makes pid() return -1, while started() keeps its value. A second call does
// nothing.
void PrivateMutter::stop()
{
    m_process.reset();
}

} // namespace gnometest

/*
 * Starts real compositors for the tests and asks them, through their own tools, what they show.
 * The base constructor makes the private folders, then each derived constructor picks a socket
 * name and calls start(), which launches the program and polls the runtime folder until a socket
 * appears or the process ends. Failures do not throw: they leave started() false, in most cases
 * with a reason in failure(). The query methods reach the compositor through the same runtime
 * folder and so need a successful start.
 */
#include "compositors_wayland.h"

#include "posixio.h"

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace wltools
{
namespace
{

// Must stay equal to the ids given to setpriv in PrivateSway, or sway could not write to the
// folders handed to this user.
constexpr uid_t Nobody = 65534;
constexpr auto StartLimit = std::chrono::seconds(20);

// Goes through sh because command is a shell builtin. The name becomes part of the shell text
// unquoted, so callers pass plain program names.
bool onPath(const std::string &program)
{
    return proc::Run({"sh", "-c", "command -v " + program}).exitCode == 0;
}

} // namespace

// When the folder cannot be made, m_dir stays empty, which start() takes as the sign to do nothing
// and keep this failure.
PrivateCompositor::PrivateCompositor(const std::string &prefix, bool forNobody) : m_scratch(prefix)
{
    if (!m_scratch.made()) {
        m_failure = "cannot make a folder";
        return;
    }
    m_dir = m_scratch.path();
    m_home = m_dir + "/home";
    m_runtime = m_dir + "/rt";
    std::error_code ec;
    fs::create_directories(m_home + "/.config", ec);
    fs::create_directories(m_runtime, ec);
    ::chmod(m_runtime.c_str(), 0700);
    if (forNobody) {
        // The compositor's user must reach its folders; root, the tests' user, reaches them anyway.
        ::chmod(m_dir.c_str(), 0755);
        // Ownership is not changed recursively, so each folder the compositor writes to is named.
        // The parent stays root's and is only opened for passing through.
        for (const std::string &d : {m_home, m_home + "/.config", m_runtime})
            (void)!::chown(d.c_str(), Nobody, Nobody);
    }
}

PrivateCompositor::~PrivateCompositor()
{
    m_process.reset(); // SIGTERM by PID, then SIGKILL if it lingers; the folder goes after it
}

// A derived class sets m_socket beforehand if it wants a fixed name; left empty, it takes the name
// that is found. socketGlob is a plain prefix, not a pattern.
void PrivateCompositor::start(const std::vector<std::string> &argv,
                              std::map<std::string, std::string> env, const std::string &socketGlob)
{
    if (m_dir.empty())
        return;
    // Assigned after the caller's values, so the private folders win over anything env already
    // holds for these names.
    env["HOME"] = m_home;
    env["XDG_RUNTIME_DIR"] = m_runtime;
    env["XDG_CONFIG_HOME"] = m_home + "/.config";
    env["XDG_DATA_HOME"] = m_home + "/.local/share";
    env["XDG_CACHE_HOME"] = m_home + "/.cache";
    env["XDG_STATE_HOME"] = m_home + "/.local/state";
    // No session bus of the tests' to share: the address leads nowhere.
    env["DBUS_SESSION_BUS_ADDRESS"] = "unix:path=" + m_dir + "/no-bus";
    // Emptied so that the compositor does not connect to the desktop the tests run in.
    env["WAYLAND_DISPLAY"] = "";
    env["DISPLAY"] = "";
    const std::string log = m_dir + "/log";
    m_process = std::make_unique<proc::Background>(argv, env, log);

    std::string found;
    std::error_code ec;
    // The wait also ends when the process dies, so a compositor that fails at once does not cost
    // the full limit. The outcome is judged by found alone.
    proc::WaitUntil(
        [&] {
            // The socket check matters because Wayland puts a lock file beside it, such as
            // wayland-1.lock, which has the same prefix.
            for (const fs::directory_entry &e : fs::directory_iterator(m_runtime, ec))
                if (e.is_socket(ec) && e.path().filename().string().rfind(socketGlob, 0) == 0)
                    found = e.path().filename().string();
            return !found.empty() || !m_process->running();
        },
        StartLimit);
    if (found.empty()) {
        m_failure = argv[0] + " did not start: " + posixio::readFile(log).value_or("");
        return;
    }
    // If sway opens wayland-1 while m_socket is hl-sway, a link hl-sway to wayland-1 is made. Its
    // target is relative and so resolves inside the runtime folder. KWin and Weston take the name
    // they are given and need no link.
    if (m_socket.empty())
        m_socket = found;
    else if (m_socket != found)
        fs::create_symlink(found, m_runtime + "/" + m_socket, ec);
    m_started = true;
}

// Folders are keyed with a trailing slash and empty contents, so a new empty folder shows up too
// and differs from an empty file. A file that cannot be read is recorded as "?".
std::map<std::string, std::string> PrivateCompositor::homeFiles() const
{
    std::map<std::string, std::string> files;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(m_home, ec); !ec && it != fs::end(it);
         it.increment(ec))
        if (it->path() == m_home + "/.cache")
            it.disable_recursion_pending(); // caches are no configuration
        else if (it->is_regular_file(ec))
            files[it->path().string()] = posixio::readFile(it->path().string()).value_or("?");
        else if (it->is_directory(ec))
            files[it->path().string() + "/"] = "";
    return files;
}

PrivateSway::PrivateSway(int outputs) : PrivateCompositor("hl-sway", geteuid() == 0)
{
    const std::string config = m_dir + "/config";
    std::error_code ec;
    {
        std::FILE *f = std::fopen(config.c_str(), "w");
        if (!f)
            return;
        std::fputs("xwayland disable\noutput * bg #202020 solid_color\n", f);
        // Closed before start(), so that the buffered text is in the file when sway reads it.
        std::fclose(f);
    }
    ::chmod(config.c_str(), 0644);
    m_socket = "hl-sway";
    // sway refuses to run as root: the tests' root runs it as nobody, anyone else as themselves.
    std::vector<std::string> argv{"sway", "-c", config};
    // setpriv replaces itself with sway, so the PID that is held and later ended is sway's own.
    if (geteuid() == 0)
        argv.insert(argv.begin(), {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"});
    start(argv,
          {{"WLR_BACKENDS", "headless"},
           {"WLR_LIBINPUT_NO_DEVICES", "1"},
           {"WLR_HEADLESS_OUTPUTS", std::to_string(outputs)}},
          "wayland-");
}

bool PrivateSway::installed()
{
    return onPath("sway") && onPath("swaymsg") && onPath("setpriv");
}

// The IPC socket's name contains sway's PID, so it is looked up by prefix. Without one the command
// counts as not accepted.
bool PrivateSway::command(const std::string &text) const
{
    std::string ipc;
    std::error_code ec;
    for (const fs::directory_entry &e : fs::directory_iterator(m_runtime, ec))
        if (e.path().filename().string().rfind("sway-ipc", 0) == 0)
            ipc = e.path().string();
    return !ipc.empty() && proc::Run({"swaymsg", "-s", ipc, text}).exitCode == 0;
}

// The socket path and output name reach the script as $0 and $1, so they need no quoting. A
// 1280x720 output at 60 Hz gives 1280x720@60000; an inactive one prints nothing.
std::string PrivateSway::swaymsgMode(const std::string &output) const
{
    std::string ipc;
    std::error_code ec;
    for (const fs::directory_entry &e : fs::directory_iterator(m_runtime, ec))
        if (e.path().filename().string().rfind("sway-ipc", 0) == 0)
            ipc = e.path().string();
    // swaymsg's JSON, read with python3's parser rather than by hand.
    const proc::Output out = proc::Run(
        {"sh", "-c",
         "swaymsg -r -s \"$0\" -t get_outputs | python3 -c 'import json,sys\n"
         "for o in json.load(sys.stdin):\n"
         "  m=o.get(\"current_mode\") or {}\n"
         "  if o[\"name\"]==sys.argv[1] and o.get(\"active\"):"
         " print(\"%dx%d@%d\" % (m.get(\"width\",0), m.get(\"height\",0), m.get(\"refresh\",0)))'"
         " \"$1\"",
         ipc, output});
    std::string text = out.out;
    while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
        text.pop_back();
    return text;
}

PrivateKwin::PrivateKwin(int outputs) : PrivateCompositor("hl-kwin", false)
{
    const std::string copy = m_dir + "/kwin_wayland";
    std::error_code ec;
    fs::copy_file("/usr/bin/kwin_wayland", copy, ec);
    if (ec) {
        m_failure = "cannot copy kwin_wayland: " + ec.message();
        return;
    }
    ::chmod(copy.c_str(), 0755);
    m_socket = "hl-kwin";
    // The same name is passed as --socket and as the prefix to wait for.
    start({copy, "--virtual", "--width", "1280", "--height", "720", "--output-count",
           std::to_string(outputs), "--socket", m_socket, "--no-lockscreen",
           "--no-global-shortcuts", "--no-kactivities"},
          {{"QT_QPA_PLATFORM", ""}, {"KDE_FULL_SESSION", ""}}, m_socket);
}

bool PrivateKwin::installed()
{
    return fs::exists("/usr/bin/kwin_wayland") && onPath("kscreen-doctor");
}

std::string PrivateKwin::kscreenDoctor(const std::vector<std::string> &arguments) const
{
    std::vector<std::string> argv{"kscreen-doctor"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    // Repeats the folders given to the compositor: WAYLAND_DISPLAY is looked up in
    // XDG_RUNTIME_DIR, and whatever the tool saves lands in the home that homeFiles() lists.
    const proc::Output out =
        proc::Run(argv, {{"HOME", m_home},
                         {"XDG_CONFIG_HOME", m_home + "/.config"},
                         {"XDG_DATA_HOME", m_home + "/.local/share"},
                         {"XDG_CACHE_HOME", m_home + "/.cache"},
                         {"XDG_RUNTIME_DIR", m_runtime},
                         {"WAYLAND_DISPLAY", m_socket},
                         {"QT_QPA_PLATFORM", "wayland"},
                         {"DBUS_SESSION_BUS_ADDRESS", "unix:path=" + m_dir + "/no-bus"}});
    if (out.exitCode != 0)
        return {};
    std::string plain;
    for (size_t i = 0; i < out.out.size(); ++i) {
        if (out.out[i] == '\x1b') { // a colour: ESC [ ... m
            const size_t end = out.out.find('m', i);
            if (end == std::string::npos)
                break;
            // Stops on the m itself, and the loop's increment steps past it: ESC[32mon ESC[0m
            // leaves "on ". A sequence with no m drops the rest of the text.
            i = end;
            continue;
        }
        plain += out.out[i];
    }
    return plain;
}

PrivateWeston::PrivateWeston() : PrivateCompositor("hl-weston", false)
{
    m_socket = "hl-weston";
    // --no-config keeps a weston.ini from changing the setup, and an idle time of 0 keeps the
    // output from being blanked during a long test.
    start({"weston", "--backend=headless-backend.so", "--socket=" + m_socket, "--no-config",
           "--idle-time=0", "--width=1280", "--height=720"},
          {}, m_socket);
}

bool PrivateWeston::installed()
{
    return onPath("weston");
}

} // namespace wltools

/*
 * Starts X servers for tests and reads their state through xrandr and Xlib. For reading, the text
 * of xrandr is parsed line by line into outputs and their modes, and a short-lived Xlib connection
 * gives the screen's size and pixel format. For starting, Xvfb and Xwayland report their display
 * number through a pipe, while Weston's is searched for in its log. An empty display string marks
 * a server that did not start. The process ids kept for Xvfb and Xwayland decide whether there is
 * a child to signal and reap.
 */
#include "x_test_tools.h"

#include "posixio.h"

#include <X11/Xlib.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string_view>

extern char **environ;

namespace xtools
{

namespace
{

// The pointers borrow the strings' buffers, so args must outlive the result and stay unchanged.
// The closing null ends the list for the spawn call, for arguments and environment alike.
std::vector<char *> argvOf(const std::vector<std::string> &args)
{
    std::vector<char *> v;
    for (const std::string &a : args)
        v.push_back(const_cast<char *>(a.c_str()));
    v.push_back(nullptr);
    return v;
}

} // namespace

// A connected primary output wins even when it is not lit. The pointer leads into outputs, so it
// lasts only as long as that vector is unchanged.
const Output *Server::device() const
{
    for (const Output &o : outputs)
        if (o.primary && o.connected)
            return &o;
    for (const Output &o : outputs)
        if (o.connected && o.lit)
            return &o;
    return nullptr;
}

namespace
{

bool startsWith(std::string_view s, std::string_view prefix)
{
    return s.substr(0, prefix.size()) == prefix;
}

std::string_view trimmedLeft(std::string_view s)
{
    const size_t i = s.find_first_not_of(" \t");
    return i == std::string_view::npos ? std::string_view() : s.substr(i);
}

// "1280x1024+0+0": a geometry, as an output that drives a CRTC shows it.
bool isGeometry(const std::string &word)
{
    int w, h, x, y;
    char end;
    // The trailing %c catches leftovers: "1280x1024+0+0" fills four fields, while the same text
    // with a letter after it fills five and is refused.
    return std::sscanf(word.c_str(), "%dx%d+%d+%d%c", &w, &h, &x, &y, &end) == 4;
}

} // namespace

// Parsed word by word rather than with std::regex, whose GCC 12 headers warn under the
// sanitizers.
std::optional<Server> parseVerbose(const std::string &text)
{
    Server server;
    bool sawScreen = false;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        const std::string_view body = trimmedLeft(line);
        // Both pointers are taken afresh for each line, because a push_back on the previous line
        // may have moved the elements.
        Output *output = server.outputs.empty() ? nullptr : &server.outputs.back();
        Mode *mode = output && !output->modes.empty() ? &output->modes.back() : nullptr;
        int a = 0, b = 0;
        // This test comes before the one for unindented lines, which would otherwise take the word
        // "Screen" for an output name.
        if (startsWith(line, "Screen ")) {
            if (sawScreen)
                break; // the first screen only
            const size_t at = line.find("current ");
            if (at == std::string::npos ||
                std::sscanf(line.c_str() + at, "current %d x %d", &a, &b) != 2)
                return std::nullopt;
            sawScreen = true;
            server.screenWidthPx = a;
            server.screenHeightPx = b;
        } else if (!line.empty() && line[0] != ' ' && line[0] != '\t') {
            std::istringstream words(line);
            Output o;
            std::string state, word;
            // In "HDMI-1 connected primary 1280x1024+0+0" the geometry is the fourth word; without
            // "primary" it is the third, so that word is read only if present.
            words >> o.name >> state;
            if (state == "unknown")
                words >> word; // "connection"
            else if (state != "connected" && state != "disconnected")
                continue;
            o.connected = state == "connected";
            if (words >> word && word == "primary") {
                o.primary = true;
                words >> word;
            }
            o.lit = isGeometry(word);
            server.outputs.push_back(o);
        } else if (!output) {
            continue;
        } else if (startsWith(body, "Identifier:")) {
            unsigned long long id = 0;
            // The view is a tail of line, so its data still ends in the null that sscanf needs.
            if (std::sscanf(body.data(), "Identifier: 0x%llx", &id) == 1)
                output->id = id;
        } else if (startsWith(line, "  ") && line[2] != ' ' &&
                   line.find(" (0x") != std::string::npos &&
                   line.find("MHz") != std::string::npos) {
            // "  1280x1024 (0x40) 109.000MHz -HSync +VSync *current +preferred"
            std::istringstream words(line);
            Mode m;
            std::string id;
            words >> m.name >> id;
            // For "(0x40)" the parse starts after the bracket and stops at the closing one, which
            // gives 64.
            m.id = std::stoull(id.substr(1), nullptr, 16);
            m.current = line.find("*current") != std::string::npos;
            output->modes.push_back(m);
        } else if (mode && startsWith(body, "h: width")) {
            if (std::sscanf(body.data(), "h: width %d", &a) == 1)
                mode->widthPx = a;
        } else if (mode && startsWith(body, "v: height")) {
            double hz = 0;
            // Height and refresh rate are stored together or not at all, so a line without a
            // readable clock leaves both at zero.
            const size_t clock = body.find("clock");
            if (std::sscanf(body.data(), "v: height %d", &a) == 1 && clock != std::string::npos &&
                std::sscanf(body.data() + clock, "clock %lfHz", &hz) == 1) {
                mode->heightPx = a;
                mode->refreshHz = hz;
            }
        }
    }
    // Text without a screen line is no answer at all, unlike a screen that has no outputs.
    if (!sawScreen)
        return std::nullopt;
    return server;
}

std::optional<Server> query(const std::string &display)
{
    RunResult r = run({"xrandr", "-d", display, "--verbose"});
    if (r.exitCode != 0)
        return std::nullopt;
    return parseVerbose(r.out);
}

std::optional<Screen> screenOf(const std::string &display)
{
    Display *d = XOpenDisplay(display.c_str());
    if (!d)
        return std::nullopt;
    Screen s;
    const int screen = DefaultScreen(d);
    Window root = RootWindow(d, screen);
    Window rootReturn;
    int x, y;
    unsigned w = 0, h = 0, border, depth;
    // The pixel size is asked of the server through the root window, while the millimetres come
    // from what Xlib holds for this connection.
    XGetGeometry(d, root, &rootReturn, &x, &y, &w, &h, &border, &depth);
    s.widthPx = static_cast<int>(w);
    s.heightPx = static_cast<int>(h);
    s.widthMm = DisplayWidthMM(d, screen);
    s.heightMm = DisplayHeightMM(d, screen);
    int count = 0;
    if (XPixmapFormatValues *f = XListPixmapFormats(d, &count)) {
        // Without a format for the root depth, bitsPerPixel keeps its zero.
        for (int i = 0; i < count; ++i)
            if (f[i].depth == DefaultDepth(d, screen))
                s.bitsPerPixel = f[i].bits_per_pixel;
        XFree(f);
    }
    XCloseDisplay(d);
    return s;
}

namespace
{

// Starts an X server with `-displayfd 3` among its arguments and `env` as its environment (null:
// this process's); its display name once it accepts connections, else empty.
std::string startServer(const std::vector<std::string> &argv, char **env, pid_t &pid)
{
    // Close-on-exec keeps the original pipe ends out of the server, which gets only the copy made
    // on descriptor 3.
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
        return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 3);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    std::vector<char *> args = argvOf(argv);
    const int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), env ? env : environ);
    posix_spawn_file_actions_destroy(&actions);
    // With the parent's write end closed, a server that exits early ends the read at once;
    // otherwise the loop would wait for the deadline.
    close(fds[1]);
    if (rc != 0) {
        pid = -1;
        close(fds[0]);
        return {};
    }
    // The server writes its display number once it accepts connections.
    std::string number;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
        pollfd p{fds[0], POLLIN, 0};
        // The short wait brings the loop back to its deadline check even if the server stays
        // silent.
        if (poll(&p, 1, 200) <= 0)
            continue;
        char c;
        if (read(fds[0], &c, 1) != 1)
            break;
        // The newline ends the number, so "12" and a newline become ":12".
        if (c == '\n')
            break;
        number += c;
    }
    close(fds[0]);
    return number.empty() ? std::string() : ":" + number;
}

} // namespace

PrivateXvfb::PrivateXvfb(const std::vector<std::string> &extraArgs)
{
    std::vector<std::string> argv = {"Xvfb", "-displayfd", "3", "-nolisten",
                                     "tcp",  "-screen",    "0", "800x600x24"};
    argv.insert(argv.end(), extraArgs.begin(), extraArgs.end());
    m_display = startServer(argv, nullptr, m_pid);
    // A server that missed the deadline may still be running and is ended here; after a failed
    // spawn the id is -1 and this does nothing.
    if (m_display.empty())
        kill();
}

PrivateXwayland::PrivateXwayland(const std::string &runtimeDir, const std::string &socket)
{
    std::vector<std::string> storage;
    // The two variables are left out of the copy so that the values added below are the only ones.
    // The list must be complete before argvOf takes pointers into it, as a later push_back could
    // move the strings.
    for (char **e = environ; *e; ++e) {
        const std::string entry(*e);
        if (entry.rfind("WAYLAND_DISPLAY=", 0) != 0 && entry.rfind("XDG_RUNTIME_DIR=", 0) != 0)
            storage.push_back(entry);
    }
    storage.push_back("WAYLAND_DISPLAY=" + socket);
    storage.push_back("XDG_RUNTIME_DIR=" + runtimeDir);
    std::vector<char *> env = argvOf(storage);
    m_display =
        startServer({"Xwayland", "-rootless", "-noreset", "-displayfd", "3", "-nolisten", "tcp"},
                    env.data(), m_pid);
}

PrivateXwayland::~PrivateXwayland()
{
    // Zero or a negative id would make the signal reach a whole group of processes instead of one
    // child.
    if (m_pid <= 0)
        return;
    ::kill(m_pid, SIGTERM);
    int status;
    // Waiting first means the server is gone before its files are removed.
    waitpid(m_pid, &status, 0);
    // A server that is killed may leave its lock and socket behind.
    if (!m_display.empty()) {
        const std::string n = m_display.substr(1);
        unlink(("/tmp/.X" + n + "-lock").c_str());
        unlink(("/tmp/.X11-unix/X" + n).c_str());
    }
}

PrivateXvfb::~PrivateXvfb()
{
    if (m_pid <= 0)
        return;
    ::kill(m_pid, SIGTERM);
    int status;
    waitpid(m_pid, &status, 0);
    m_pid = -1;
}

void PrivateXvfb::kill()
{
    if (m_pid <= 0)
        return;
    ::kill(m_pid, SIGKILL);
    int status;
    waitpid(m_pid, &status, 0);
    // Clearing the id makes a second kill and the destructor do nothing, so a reaped id is not
    // signalled again.
    m_pid = -1;
    // A killed server leaves its lock and socket behind.
    if (!m_display.empty()) {
        const std::string n = m_display.substr(1);
        unlink(("/tmp/.X" + n + "-lock").c_str());
        unlink(("/tmp/.X11-unix/X" + n).c_str());
    }
}

bool PrivateWeston::installed()
{
    return run({"weston", "--version"}).exitCode == 0;
}

PrivateWeston::PrivateWeston()
{
    // Weston wants a runtime directory of its own user, private to it (a scratch folder is 0700).
    if (!m_scratch.made()) {
        m_failure = "cannot make a runtime directory";
        return;
    }
    m_dir = m_scratch.path();
    const std::string log = m_dir + "/weston.log";
    m_weston = std::make_unique<proc::Background>(
        std::vector<std::string>{"weston", "--backend=headless-backend.so", "--xwayland",
                                 "--socket=" + m_socket, "--no-config", "--idle-time=0",
                                 "--width=1280", "--height=1024", "--log=" + log},
        std::map<std::string, std::string>{{"XDG_RUNTIME_DIR", m_dir}}, m_dir + "/weston.out");

    // Its log names the X display once the module listens on it.
    const std::string listening = "xserver listening on display :";
    std::string text;
    // A number counts only when another character follows it, so a half-written log is not
    // misread: a log that ends in ":1" gives nothing yet, while ":12" and a newline give ":12".
    auto displayInLog = [&]() -> std::string {
        const size_t at = text.find(listening);
        if (at == std::string::npos)
            return {};
        const size_t digits = at + listening.size();
        const size_t end = text.find_first_not_of("0123456789", digits);
        if (end == digits || end == std::string::npos)
            return {};
        return ":" + text.substr(digits, end - digits);
    };
    // Weston's exit also ends the wait, so a failed start is reported without using up the time
    // limit.
    proc::WaitUntil(
        [&] {
            text = posixio::readFile(log).value_or("");
            return !displayInLog().empty() || !m_weston->running();
        },
        std::chrono::seconds(20));
    m_display = displayInLog();
    if (!m_display.empty())
        return;
    m_failure =
        "weston did not start: " + posixio::readFile(m_dir + "/weston.out").value_or("") + text;
}

PrivateWeston::~PrivateWeston()
{
    m_weston.reset(); // SIGTERM: Weston stops its Xwayland and removes its sockets
}

} // namespace xtools

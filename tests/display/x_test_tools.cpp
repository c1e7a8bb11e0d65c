#include "x_test_tools.h"

#include <X11/Xlib.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <regex>
#include <sstream>

extern char **environ;

namespace xtools
{

namespace
{

std::vector<char *> argvOf(const std::vector<std::string> &args)
{
    std::vector<char *> v;
    for (const std::string &a : args)
        v.push_back(const_cast<char *>(a.c_str()));
    v.push_back(nullptr);
    return v;
}

} // namespace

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

std::optional<Server> parseVerbose(const std::string &text)
{
    static const std::regex screenLine(R"(^Screen \d+: .*current (\d+) x (\d+),)");
    static const std::regex outputLine(
        R"(^(\S+) (connected|disconnected|unknown connection)( primary)?( \d+x\d+\+\d+\+\d+)?)");
    static const std::regex identifierLine(R"(^\s+Identifier:\s+0x([0-9a-f]+))");
    static const std::regex modeLine(R"(^  (\S+) \(0x([0-9a-f]+)\)\s+[0-9.]+MHz(.*)$)");
    static const std::regex hLine(R"(^\s+h: width\s+(\d+) )");
    static const std::regex vLine(R"(^\s+v: height\s+(\d+) .*clock\s+([0-9.]+)Hz)");

    Server server;
    bool sawScreen = false;
    std::istringstream in(text);
    std::string line;
    std::smatch m;
    while (std::getline(in, line)) {
        if (std::regex_search(line, m, screenLine)) {
            if (sawScreen)
                break; // the first screen only
            sawScreen = true;
            server.screenWidthPx = std::stoi(m[1]);
            server.screenHeightPx = std::stoi(m[2]);
        } else if (std::regex_search(line, m, outputLine)) {
            Output o;
            o.name = m[1];
            o.connected = m[2] == "connected";
            o.primary = m[3].matched;
            o.lit = m[4].matched;
            server.outputs.push_back(o);
        } else if (server.outputs.empty()) {
            continue;
        } else if (std::regex_search(line, m, identifierLine)) {
            server.outputs.back().id = std::stoull(m[1], nullptr, 16);
        } else if (std::regex_search(line, m, modeLine)) {
            Mode mode;
            mode.name = m[1];
            mode.id = std::stoull(m[2], nullptr, 16);
            mode.current = m[3].str().find("*current") != std::string::npos;
            server.outputs.back().modes.push_back(mode);
        } else if (std::regex_search(line, m, hLine) && !server.outputs.back().modes.empty()) {
            server.outputs.back().modes.back().widthPx = std::stoi(m[1]);
        } else if (std::regex_search(line, m, vLine) && !server.outputs.back().modes.empty()) {
            server.outputs.back().modes.back().heightPx = std::stoi(m[1]);
            server.outputs.back().modes.back().refreshHz = std::stod(m[2]);
        }
    }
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
    XGetGeometry(d, root, &rootReturn, &x, &y, &w, &h, &border, &depth);
    s.widthPx = static_cast<int>(w);
    s.heightPx = static_cast<int>(h);
    s.widthMm = DisplayWidthMM(d, screen);
    s.heightMm = DisplayHeightMM(d, screen);
    int count = 0;
    if (XPixmapFormatValues *f = XListPixmapFormats(d, &count)) {
        for (int i = 0; i < count; ++i)
            if (f[i].depth == DefaultDepth(d, screen))
                s.bitsPerPixel = f[i].bits_per_pixel;
        XFree(f);
    }
    XCloseDisplay(d);
    return s;
}

PrivateXvfb::PrivateXvfb(const std::vector<std::string> &extraArgs)
{
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
        return;
    std::vector<std::string> argv = {"Xvfb", "-displayfd", "3", "-nolisten",
                                     "tcp",  "-screen",    "0", "800x600x24"};
    argv.insert(argv.end(), extraArgs.begin(), extraArgs.end());
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 3);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    std::vector<char *> args = argvOf(argv);
    const int rc = posix_spawnp(&m_pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    if (rc != 0) {
        m_pid = -1;
        close(fds[0]);
        return;
    }
    // The server writes its display number once it accepts connections.
    std::string number;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
        pollfd p{fds[0], POLLIN, 0};
        if (poll(&p, 1, 200) <= 0)
            continue;
        char c;
        if (read(fds[0], &c, 1) != 1)
            break;
        if (c == '\n')
            break;
        number += c;
    }
    close(fds[0]);
    if (number.empty()) {
        kill();
        return;
    }
    m_display = ":" + number;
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
    m_pid = -1;
    // A killed server leaves its lock and socket behind.
    if (!m_display.empty()) {
        const std::string n = m_display.substr(1);
        unlink(("/tmp/.X" + n + "-lock").c_str());
        unlink(("/tmp/.X11-unix/X" + n).c_str());
    }
}

} // namespace xtools

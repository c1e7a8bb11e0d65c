#pragma once

#include "child_process.h"
#include "scratch_dir.h"

#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// Tools the X server tests use to look at the server without the code under test.
namespace xtools
{

using RunResult = proc::Output;

// Runs a program with its arguments (no shell) and collects its standard output.
inline RunResult run(const std::vector<std::string> &argv)
{
    return proc::Run(argv);
}

// What `xrandr --verbose` prints, in its order.
struct Mode {
    uint64_t id = 0;
    std::string name;
    int widthPx = 0;
    int heightPx = 0;
    double refreshHz = 0; // the v: line's clock
    bool current = false;
};
struct Output {
    uint64_t id = 0;
    std::string name;
    bool connected = false;
    bool primary = false;
    bool lit = false; // has a geometry, so drives a CRTC
    std::vector<Mode> modes;
};
struct Server {
    int screenWidthPx = 0;
    int screenHeightPx = 0;
    std::vector<Output> outputs;

    // The primary output when set and connected, else the first connected lit output.
    const Output *device() const;
};
std::optional<Server> parseVerbose(const std::string &text);
std::optional<Server> query(const std::string &display);

// The screen as a fresh Xlib connection sees it.
struct Screen {
    int widthPx = 0;
    int heightPx = 0;
    int widthMm = 0;
    int heightMm = 0;
    int bitsPerPixel = 0; // of the root depth's pixmap format
    bool operator==(const Screen &) const = default;
};
std::optional<Screen> screenOf(const std::string &display);

// A private Xvfb on a display number of its own choosing; stopped with the object.
class PrivateXvfb
{
public:
    explicit PrivateXvfb(const std::vector<std::string> &extraArgs = {});
    ~PrivateXvfb();
    PrivateXvfb(const PrivateXvfb &) = delete;
    PrivateXvfb &operator=(const PrivateXvfb &) = delete;

    bool started() const { return !m_display.empty(); }
    const std::string &display() const { return m_display; }
    void kill(); // as a crash would: SIGKILL, then reaped

private:
    pid_t m_pid = -1;
    std::string m_display;
};

// Xwayland as a rootless client of the Wayland compositor at `socket` in `runtimeDir`, on a
// display number of its own choosing; stopped with the object.
class PrivateXwayland
{
public:
    PrivateXwayland(const std::string &runtimeDir, const std::string &socket);
    ~PrivateXwayland();
    PrivateXwayland(const PrivateXwayland &) = delete;
    PrivateXwayland &operator=(const PrivateXwayland &) = delete;

    bool started() const { return !m_display.empty(); }
    const std::string &display() const { return m_display; }

private:
    pid_t m_pid = -1;
    std::string m_display;
};

// A headless Weston with its Xwayland module, in a private runtime directory; stopped with the
// object. Xwayland itself starts when the first X client connects.
class PrivateWeston
{
public:
    PrivateWeston();
    ~PrivateWeston();
    PrivateWeston(const PrivateWeston &) = delete;
    PrivateWeston &operator=(const PrivateWeston &) = delete;

    static bool installed();
    bool started() const { return !m_display.empty(); }
    const std::string &display() const { return m_display; } // Xwayland's, ":N"
    const std::string &runtimeDir() const { return m_dir; }
    const std::string &socketName() const { return m_socket; } // the Wayland socket in it
    const std::string &failure() const { return m_failure; }   // why it did not start

private:
    testsupport::ScratchDir m_scratch{"hostlens-weston"}; // removed once Weston has stopped
    std::string m_dir;
    std::string m_socket = "hostlens-wayland";
    std::string m_display;
    std::string m_failure;
    std::unique_ptr<proc::Background> m_weston;
};

} // namespace xtools

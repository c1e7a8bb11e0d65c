#pragma once

// Real Wayland compositors started headless for the display tests, each in a folder of its own:
// a private HOME (with XDG_CONFIG_HOME and the other XDG folders in it), a private runtime
// directory (0700) holding its socket, and no session bus to share. Each is waited for by
// polling, and ended by its PID when the object goes, whatever the test did.
#include "child_process.h"
#include "scratch_dir.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace wltools
{

class PrivateCompositor
{
public:
    virtual ~PrivateCompositor();
    PrivateCompositor(const PrivateCompositor &) = delete;
    PrivateCompositor &operator=(const PrivateCompositor &) = delete;

    bool started() const { return m_started; }
    const std::string &failure() const { return m_failure; } // why it did not start
    const std::string &runtimeDir() const { return m_runtime; }
    const std::string &socketName() const { return m_socket; }
    std::string socketPath() const { return m_runtime + "/" + m_socket; }
    const std::string &home() const { return m_home; }
    pid_t pid() const { return m_process ? m_process->pid() : -1; }

    // Every file and folder under HOME but the caches, with its contents, to tell later whether
    // anything was written.
    std::map<std::string, std::string> homeFiles() const;

protected:
    explicit PrivateCompositor(const std::string &prefix, bool forNobody);
    // Starts argv with the private folders in its environment, then waits for its socket.
    void start(const std::vector<std::string> &argv, std::map<std::string, std::string> env,
               const std::string &socketGlob);
    testsupport::ScratchDir m_scratch; // first made, last removed: after the compositor has ended
    std::string m_dir;
    std::string m_home;
    std::string m_runtime;
    std::string m_socket;
    std::string m_failure;
    bool m_started = false;
    std::unique_ptr<proc::Background> m_process;
};

// sway as the unprivileged user 65534 when the tests run as root (sway refuses root), on the
// headless backend with `outputs` outputs and Xwayland off. Its socket is always wayland-N:
// socketName() is a link of our own to it.
class PrivateSway : public PrivateCompositor
{
public:
    explicit PrivateSway(int outputs = 1);
    static bool installed();
    // swaymsg's view of one output: "WxH@mHz", empty when it is off or unknown.
    std::string swaymsgMode(const std::string &output) const;
    // Runs a sway command through swaymsg; true when sway accepted it.
    bool command(const std::string &text) const;
};

// kwin_wayland on its virtual backend with `outputs` outputs. It runs from a copy of the binary,
// which drops the file capability the original carries (it cannot be granted here).
class PrivateKwin : public PrivateCompositor
{
public:
    explicit PrivateKwin(int outputs = 2);
    static bool installed();
    // Runs KDE's kscreen-doctor on it (another client, with KScreen's own reading of the
    // protocol); what it prints, without colours. Empty when it failed.
    std::string kscreenDoctor(const std::vector<std::string> &arguments) const;
};

// Weston on its headless backend, without Xwayland.
class PrivateWeston : public PrivateCompositor
{
public:
    PrivateWeston();
    static bool installed();
};

} // namespace wltools

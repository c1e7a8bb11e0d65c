#pragma once

// A small Wayland compositor for the display tests, on libwayland-server: outputs with as many
// modes as a test wants, offered through the wlroots output manager or through KDE's output
// devices and output management (plus wl_output either way). It records every configuration a
// client sends and answers as the test says. It runs on a thread of its own, listening on
// hl-fake-<pid> in a private runtime directory.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace wlfake
{

struct Mode {
    int32_t widthPx = 0;
    int32_t heightPx = 0;
    int32_t refreshMilliHz = 0;

    bool operator==(const Mode &) const = default;
};

struct Head {
    std::string name;
    bool enabled = true;
    std::vector<Mode> modes;
    int current = 0;            // index into modes; -1: none
    std::optional<Mode> custom; // lit at this size and rate instead (wlroots: no current_mode)
    int32_t xPx = 0;
    int32_t yPx = 0;
    int32_t transform = 0;
    int32_t scale = 256; // wl_fixed_t

    bool operator==(const Head &) const = default;
};

enum class Api { Wlroots, Kde };

// How the compositor answers a configuration.
enum class Reply {
    Succeed,        // applies it: wlroots `succeeded`, KDE `applied`
    Fail,           // changes nothing: `failed`
    FailHalfway,    // applies it, then says `failed` (as sway can)
    SucceedIgnored, // changes nothing, yet says `applied` / `succeeded`
    Cancel,         // wlroots `cancelled`
    Silent,         // never answers
};

class FakeCompositor
{
public:
    // KDE's output order (priority 1 first) is `order`, else the heads' order.
    FakeCompositor(Api api, std::vector<Head> heads, std::vector<std::string> order = {});
    ~FakeCompositor(); // stops it, if the test has not
    FakeCompositor(const FakeCompositor &) = delete;
    FakeCompositor &operator=(const FakeCompositor &) = delete;

    bool started() const;
    // The socket's full path, and its directory (a private XDG_RUNTIME_DIR) and name in it.
    std::string socketPath() const;
    const std::string &runtimeDir() const;
    std::string socketName() const;

    void reply(Reply reply);
    // The requests of every configuration received, one line each ("mode HEAD-1 800x600@60000",
    // "position HEAD-1 0,0", "apply", ...), in order.
    std::vector<std::vector<std::string>> configurations();
    std::vector<Head> heads();

    // As another client or the hardware would: a head takes a mode, or goes away.
    void setMode(const std::string &head, int modeIndex);
    void unplug(const std::string &head);
    // Stops answering anything until thawed, as a hung compositor would.
    void freeze();
    void thaw();
    // Ends the compositor and every connection to it.
    void stop();

    struct Impl;

private:
    std::unique_ptr<Impl> m_impl;
};

} // namespace wlfake

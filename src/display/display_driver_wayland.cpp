// The display port on a Wayland compositor.
//
// - Connection: one of the driver's own to the compositor socket, with its own event queue, so it
//   works whatever toolkit platform the program runs on (Wayland or X11 through Xwayland). Its
//   registry and first state are read on a side thread while the program builds its window; the
//   first call waits for that.
// - Desktop API, by exact global names: kde_output_management_v2 with kde_output_device_v2 is
//   KDE Plasma's; zwlr_output_manager_v1 is the wlroots one; anything else is read only: the mode
//   in force comes from wl_output and every change and restore is refused before anything is
//   sent. outputs_*_wayland.cpp document each API's rules.
// - Time: no call waits for the compositor without a limit. A reading (the modes, the mode in
//   force, a capture) waits at most ReadingLimit for its round trip and otherwise answers from
//   the last state the compositor sent; once one round trip is overdue, readings stop waiting
//   until it comes back. A change, with every round trip it takes, has SwitchLimit in all.
//   A compositor that goes away leaves a driver that lists no mode and fails every change.
// - Current display device: KDE's output of priority 1, else the first lit output. Mode i is the
//   device's i-th fixed mode in the compositor's order; a device lit at a size and rate of no
//   fixed mode (a custom mode) has that mode appended, so that the mode in force is always listed.
// - Bits per pixel: 32, what a Wayland client's screen has. Refresh: the compositor's mHz rounded
//   to whole Hz (0 when it gives none); refreshMilliHz() gives the exact value.
// - A change names the device and the mode it was listed with; a device or mode gone since the
//   listing gives BadMode and sends nothing. After the compositor's answer the state is read
//   again. On KDE an `applied` whose state lacks what was asked for is a refusal. A refusal on a
//   compositor that applies part of a configuration before failing (sway does) is followed by
//   the state from before, sent once, so that the display stays as it was. A configuration
//   cancelled because the outputs changed meanwhile is made again once from the new state.
// - Capture and restore: every output's enabled state, mode (fixed, or custom size and rate),
//   position, transform and scale, and on KDE its priority; restore asks only for what differs from
//   the state in force (KWin stores a scale it is sent), for the outputs that still exist.
// - Nothing is written to the desktop's stored configuration: these protocols change the
//   session's outputs only.
#include "display_drivers_wayland.h"

#include "connection_wayland.h"
#include "outputs_wayland.h"
#include "side_thread.h"

#include <chrono>
#include <optional>
#include <vector>

using namespace wayland;

namespace
{

constexpr auto OpenLimit = std::chrono::milliseconds(3000);
constexpr auto ReadingLimit = std::chrono::milliseconds(40);
constexpr auto SwitchLimit = std::chrono::milliseconds(3000);
constexpr int32_t BitsPerPixel = 32;

// What a listed record's token holds: its output and the mode as it was listed.
struct ListedWaylandMode {
    std::string head;
    Mode mode;

    bool operator==(const ListedWaylandMode &) const = default;
};

// What a captured configuration's token holds: every output as it was.
struct WaylandArrangement {
    std::vector<Head> heads;

    bool operator==(const WaylandArrangement &) const = default;
};

int32_t wholeHz(int32_t milliHz)
{
    return milliHz > 0 ? static_cast<int32_t>((int64_t{milliHz} + 500) / 1000) : 0;
}

ModeRecord recordOf(const std::string &head, const Mode &mode)
{
    ModeRecord r;
    r.dmSize = ModeRecordSize;
    r.dmBitsPerPel = BitsPerPixel;
    r.dmPelsWidth = mode.widthPx;
    r.dmPelsHeight = mode.heightPx;
    r.dmDisplayFrequency = wholeHz(mode.refreshMilliHz);
    r.driver = DriverToken::of(ListedWaylandMode{head, mode});
    return r;
}

std::vector<ModeRecord> recordsOf(const Head &head)
{
    std::vector<ModeRecord> records;
    for (const Mode &m : head.modes)
        if (m.widthPx > 0 && m.heightPx > 0)
            records.push_back(recordOf(head.name, m));
    if (head.custom && !head.mode(head.currentMode) && head.custom->widthPx > 0 &&
        head.custom->heightPx > 0)
        records.push_back(recordOf(head.name, *head.custom));
    return records;
}

const Head *named(const std::vector<Head> &heads, const std::string &name)
{
    for (const Head &h : heads)
        if (h.name == name)
            return &h;
    return nullptr;
}

// The settings that take the heads of `now` to their state in `wanted`: for each head of both,
// only what differs. Heads of `wanted` that have gone are left out.
std::vector<Setting> settingsToward(const std::vector<Head> &wanted, const std::vector<Head> &now)
{
    // KWin takes a new output order only as a whole: once one priority differs, all are sent.
    bool reorder = false;
    for (const Head &w : wanted)
        if (const Head *n = named(now, w.name))
            reorder = reorder || (w.enabled && w.priority > 0 && w.priority != n->priority);
    std::vector<Setting> settings;
    for (const Head &w : wanted) {
        const Head *n = named(now, w.name);
        if (!n)
            continue;
        Setting s{w.name, {}, {}, {}, {}, {}, {}};
        if (w.enabled != n->enabled)
            s.enabled = w.enabled;
        if (w.enabled) {
            const Mode *want = w.current();
            const Mode *has = n->current();
            if (want && (!has || *want != *has))
                s.mode = *want;
            const Placement &a = w.placement, &b = n->placement;
            if (a.xPx != b.xPx || a.yPx != b.yPx)
                s.position = std::pair(a.xPx, a.yPx);
            if (a.transform != b.transform)
                s.transform = a.transform;
            if (a.scale != b.scale)
                s.scale = a.scale;
            if (reorder && w.priority > 0)
                s.priority = w.priority;
        }
        if (s.enabled || s.mode || s.position || s.transform || s.scale || s.priority)
            settings.push_back(std::move(s));
    }
    return settings;
}

// Whether `heads` shows what `settings` asked for.
bool holds(const std::vector<Head> &heads, const std::vector<Setting> &settings)
{
    for (const Setting &s : settings) {
        const Head *h = named(heads, s.name);
        if (!h)
            return false;
        if (s.enabled && h->enabled != *s.enabled)
            return false;
        if (!h->enabled)
            continue;
        if (s.mode) {
            const Mode *now = h->current();
            if (!now || now->widthPx != s.mode->widthPx || now->heightPx != s.mode->heightPx ||
                (s.mode->serial != 0 && h->currentMode != s.mode->serial))
                return false;
        }
        if (s.position && std::pair(h->placement.xPx, h->placement.yPx) != *s.position)
            return false;
        if ((s.transform && h->placement.transform != *s.transform) ||
            (s.scale && h->placement.scale != *s.scale) ||
            (s.priority && h->priority != *s.priority))
            return false;
    }
    return true;
}

} // namespace

struct WaylandDisplayDriver::State {
    std::unique_ptr<Connection> connection;
    std::unique_ptr<Outputs> outputs;
    Kind kind = Kind::ReadOnly;
    std::vector<ModeRecord> listing; // the device's modes as the last mode-0 enumeration read them
    bool haveListing = false;
    std::unique_ptr<posixio::SideThread> opening;
    bool opened = false;

    void open()
    {
        const auto deadline = Clock::now() + OpenLimit;
        Connection &c = *connection;
        c.roundtrip(deadline); // the globals
        if (c.find("kde_output_management_v2") && c.find("kde_output_device_v2")) {
            kind = Kind::Plasma;
            outputs = kdeOutputs(c);
        } else if (c.find("zwlr_output_manager_v1")) {
            kind = Kind::Wlroots;
            outputs = wlrootsOutputs(c);
        } else {
            outputs = wlOutputs(c);
        }
        c.roundtrip(deadline); // what the bound objects announce at once
        takeListing(false);
    }

    bool usable() const { return connection->usable(); }

    // Brings the state up to date within ReadingLimit, unless the compositor already lags.
    void refresh()
    {
        Connection &c = *connection;
        if (!c.usable())
            return;
        if (c.lagging()) {
            c.dispatchUntil([&c] { return !c.lagging(); }, Clock::now());
            if (c.lagging())
                return;
        }
        c.roundtrip(Clock::now() + ReadingLimit);
    }

    std::optional<Head> device() const
    {
        const std::vector<Head> heads = outputs->heads();
        if (const Head *h = named(heads, outputs->deviceName()))
            return *h;
        return std::nullopt;
    }

    void takeListing(bool fresh)
    {
        if (fresh)
            refresh();
        haveListing = true;
        listing.clear();
        if (!usable())
            return;
        if (const std::optional<Head> head = device())
            listing = recordsOf(*head);
    }

    // Sends `settings`, made from the state `before`, and deals with the answer.
    DisplayChangeResult submit(std::vector<Setting> settings, const std::vector<Head> &before,
                               Clock::time_point deadline)
    {
        Connection &c = *connection;
        for (int attempt = 0;; ++attempt) {
            const Answer answer = outputs->configure(settings, deadline);
            if (answer == Answer::Lost || answer == Answer::NoAnswer)
                return DisplayChangeResult::Failed;
            const bool reread = c.roundtrip(deadline);
            if (!c.usable())
                return DisplayChangeResult::Failed;
            if (answer == Answer::Succeeded) {
                if (kind == Kind::Plasma && (!reread || !holds(outputs->heads(), settings)))
                    return DisplayChangeResult::Refused;
                return DisplayChangeResult::Successful;
            }
            if (answer == Answer::Cancelled && attempt == 0 && reread)
                continue; // the same settings, made from the new state
            if (answer == Answer::Failed && reread) {
                const std::vector<Setting> back = settingsToward(before, outputs->heads());
                if (!back.empty()) {
                    outputs->configure(back, deadline);
                    c.roundtrip(deadline);
                }
            }
            return c.usable() ? DisplayChangeResult::Refused : DisplayChangeResult::Failed;
        }
    }
};

WaylandDisplayDriver::WaylandDisplayDriver(std::unique_ptr<Connection> connection)
    : m_state(std::make_unique<State>())
{
    m_state->connection = std::move(connection);
    State *s = m_state.get();
    s->opening = std::make_unique<posixio::SideThread>([s] { s->open(); });
}

WaylandDisplayDriver::~WaylandDisplayDriver()
{
    State &s = state();
    s.outputs.reset(); // its objects go before the connection
}

WaylandDisplayDriver::State &WaylandDisplayDriver::state() const
{
    if (!m_state->opened) {
        m_state->opening->join();
        m_state->opened = true;
    }
    return *m_state;
}

WaylandDisplayDriver::Kind WaylandDisplayDriver::kind() const
{
    return state().kind;
}

bool WaylandDisplayDriver::isUsable() const
{
    return state().usable();
}

bool WaylandDisplayDriver::enumerateMode(int32_t modeNumber, ModeRecord &record)
{
    State &s = state();
    if (modeNumber < 0)
        return false;
    if (modeNumber == 0 || !s.haveListing)
        s.takeListing(true);
    if (!s.usable())
        s.listing.clear(); // the compositor has gone since the reading
    if (static_cast<size_t>(modeNumber) >= s.listing.size())
        return false;
    record = s.listing[static_cast<size_t>(modeNumber)];
    return true;
}

CurrentDisplayMode WaylandDisplayDriver::currentMode()
{
    State &s = state();
    s.refresh();
    if (!s.usable())
        return {};
    const std::optional<Head> head = s.device();
    const Mode *m = head ? head->current() : nullptr;
    if (!m)
        return {};
    return {m->widthPx, m->heightPx, BitsPerPixel, wholeHz(m->refreshMilliHz)};
}

DisplayChangeResult WaylandDisplayDriver::changeMode(const ModeRecord &record)
{
    State &s = state();
    if (!s.usable())
        return DisplayChangeResult::Failed;
    const ListedWaylandMode *listed = record.driver.as<ListedWaylandMode>();
    if (!listed)
        return DisplayChangeResult::BadMode;
    if (!s.outputs->configurable())
        return DisplayChangeResult::Refused;

    const auto deadline = Clock::now() + SwitchLimit;
    if (!s.connection->roundtrip(deadline))
        return DisplayChangeResult::Failed;
    const std::vector<Head> before = s.outputs->heads();
    const Head *head = named(before, listed->head);
    if (!head)
        return DisplayChangeResult::BadMode; // unplugged since the listing
    if (listed->mode.serial != 0) {
        const Mode *now = head->mode(listed->mode.serial);
        if (!now || *now != listed->mode)
            return DisplayChangeResult::BadMode;
    } else if (s.kind == Kind::Plasma) {
        return DisplayChangeResult::BadMode; // no custom modes there
    }
    Setting setting{head->name, {}, listed->mode, {}, {}, {}, {}};
    if (!head->enabled)
        setting.enabled = true;
    s.haveListing = false;
    return s.submit({setting}, before, deadline);
}

DisplayConfiguration WaylandDisplayDriver::captureConfiguration()
{
    State &s = state();
    s.refresh();
    if (!s.usable())
        return {};
    return {true, DriverToken::of(WaylandArrangement{s.outputs->heads()})};
}

DisplayChangeResult
WaylandDisplayDriver::restoreConfiguration(const DisplayConfiguration &configuration)
{
    State &s = state();
    const WaylandArrangement *captured = configuration.driver.as<WaylandArrangement>();
    if (!s.usable() || !configuration.valid || !captured)
        return DisplayChangeResult::Failed;
    if (!s.outputs->configurable())
        return DisplayChangeResult::Refused;

    const auto deadline = Clock::now() + SwitchLimit;
    if (!s.connection->roundtrip(deadline))
        return DisplayChangeResult::Failed;
    const std::vector<Head> before = s.outputs->heads();
    std::vector<Head> wanted;
    for (const Head &was : captured->heads) {
        const Head *now = named(before, was.name);
        if (!now)
            continue; // unplugged since: nothing there to put back
        Head head = was;
        // A fixed mode is asked for by the object the compositor has now for it.
        if (const Mode *m = was.mode(was.currentMode); m && !now->mode(m->serial)) {
            head.currentMode = 0;
            for (const Mode &same : now->modes)
                if (same.widthPx == m->widthPx && same.heightPx == m->heightPx &&
                    same.refreshMilliHz == m->refreshMilliHz && head.currentMode == 0)
                    head.currentMode = same.serial;
            if (head.currentMode == 0)
                return DisplayChangeResult::BadMode;
            head.modes = now->modes;
        }
        wanted.push_back(std::move(head));
    }
    if (wanted.empty())
        return DisplayChangeResult::BadMode;
    const std::vector<Setting> settings = settingsToward(wanted, before);
    if (settings.empty())
        return DisplayChangeResult::Successful; // already as captured
    s.haveListing = false;
    return s.submit(settings, before, deadline);
}

bool WaylandDisplayDriver::allowsModeChanges()
{
    State &s = state();
    return !s.usable() || s.outputs->configurable();
}

std::optional<int64_t> WaylandDisplayDriver::refreshMilliHz(const ModeRecord &record) const
{
    const ListedWaylandMode *listed = record.driver.as<ListedWaylandMode>();
    if (!listed || listed->mode.refreshMilliHz <= 0)
        return std::nullopt;
    return listed->mode.refreshMilliHz;
}

std::unique_ptr<DisplayPort> OpenWaylandDisplayDriver(const std::string &socket)
{
    auto connection = std::make_unique<Connection>(socket);
    if (!connection->made() || !connection->usable())
        return nullptr;
    return std::make_unique<WaylandDisplayDriver>(std::move(connection));
}

// The wlroots output manager (sway and other wlroots compositors), version 2.
//
// - Heads come from the manager, each with its fixed modes; a configuration names every head and
//   is applied as a whole, based on the serial of the state it was made from (an older one is
//   cancelled).
// - A head running on a custom mode, as headless, nested and virtual outputs do, has no fixed
//   mode in force; sway 1.7 even publishes such a head as disabled with a single 0x0 mode while
//   it is lit. The head's wl_output says what really is in force, so a head that the manager
//   shows without a mode takes its state from the wl_output of the same name when that one is
//   lit: enabled, at the wl_output's size and rate as a custom mode, where the wl_output sits,
//   with its scale. Modes without a size are nobody's modes and are left out.
// - A head is never sent a scale of zero or less, which the protocol counts as an error.
#include "outputs_wayland.h"

#include "wlr-output-management-unstable-v1-client-protocol.h"

#include <algorithm>
#include <list>

namespace wayland
{
namespace
{

class WlrootsOutputs final : public Outputs
{
public:
    explicit WlrootsOutputs(Connection &connection)
        : m_connection(connection), m_wl(wlOutputs(connection))
    {
        const Connection::Global *g = connection.find(zwlr_output_manager_v1_interface.name);
        if (!g)
            return;
        m_manager = static_cast<zwlr_output_manager_v1 *>(
            connection.bind(*g, &zwlr_output_manager_v1_interface, 2));
        static const zwlr_output_manager_v1_listener listener{
            .head = &headAdded, .done = &managerDone, .finished = &managerFinished};
        if (m_manager)
            zwlr_output_manager_v1_add_listener(m_manager, &listener, this);
    }

    ~WlrootsOutputs() override
    {
        for (WlrHead &h : m_heads)
            destroy(h);
        if (m_manager) {
            // Its `finished` answer to the stop finds the object gone, which the library allows.
            if (!m_finished)
                zwlr_output_manager_v1_stop(m_manager);
            zwlr_output_manager_v1_destroy(m_manager);
        }
    }

    std::vector<Head> heads() const override
    {
        const std::vector<Head> outputs = m_wl->heads();
        std::vector<Head> heads;
        for (const WlrHead &h : m_heads)
            heads.push_back(effective(h, outputs));
        return heads;
    }

    bool configurable() const override { return m_manager && !m_finished; }

    Answer configure(const std::vector<Setting> &settings, Clock::time_point deadline) override;

private:
    struct WlrHead;
    struct WlrMode {
        WlrHead *head = nullptr;
        zwlr_output_mode_v1 *proxy = nullptr;
        Mode mode;
    };
    struct WlrHead {
        WlrootsOutputs *owner = nullptr;
        zwlr_output_head_v1 *proxy = nullptr;
        Head state;
        std::list<WlrMode> modes;
        zwlr_output_mode_v1 *current = nullptr;
    };
    static Head effective(const WlrHead &h, const std::vector<Head> &outputs)
    {
        Head head = h.state;
        for (const WlrMode &m : h.modes)
            if (m.mode.widthPx > 0 && m.mode.heightPx > 0)
                head.modes.push_back(m.mode);
        head.currentMode = 0;
        for (const WlrMode &m : h.modes)
            if (m.proxy == h.current && head.enabled && head.mode(m.mode.serial))
                head.currentMode = m.mode.serial;
        if (head.currentMode != 0)
            return head;
        for (const Head &out : outputs) {
            if (out.name.empty() || out.name != head.name || !out.enabled || !out.custom)
                continue;
            if (!head.enabled || head.placement.scale <= 0)
                head.placement = out.placement;
            head.enabled = true;
            head.custom = out.custom;
            for (const Mode &m : head.modes)
                if (m.widthPx == out.custom->widthPx && m.heightPx == out.custom->heightPx &&
                    m.refreshMilliHz == out.custom->refreshMilliHz) {
                    head.currentMode = m.serial;
                    head.custom.reset();
                    break;
                }
        }
        return head;
    }

    static void destroy(WlrHead &h)
    {
        for (WlrMode &m : h.modes)
            zwlr_output_mode_v1_destroy(m.proxy);
        h.modes.clear();
        if (h.proxy)
            zwlr_output_head_v1_destroy(h.proxy);
        h.proxy = nullptr;
    }

    // Manager events.
    static void headAdded(void *data, zwlr_output_manager_v1 *, zwlr_output_head_v1 *proxy)
    {
        auto *self = static_cast<WlrootsOutputs *>(data);
        WlrHead &h = self->m_heads.emplace_back();
        h.owner = self;
        h.proxy = proxy;
        static const zwlr_output_head_v1_listener listener{.name = &headName,
                                                           .description = &ignoreText,
                                                           .physical_size = &physicalSize,
                                                           .mode = &modeAdded,
                                                           .enabled = &headEnabled,
                                                           .current_mode = &currentMode,
                                                           .position = &headPosition,
                                                           .transform = &headTransform,
                                                           .scale = &headScale,
                                                           .finished = &headFinished,
                                                           .make = &ignoreText,
                                                           .model = &ignoreText,
                                                           .serial_number = &ignoreText};
        zwlr_output_head_v1_add_listener(proxy, &listener, &h);
    }
    static void managerDone(void *data, zwlr_output_manager_v1 *, uint32_t serial)
    {
        static_cast<WlrootsOutputs *>(data)->m_serial = serial;
    }
    static void managerFinished(void *data, zwlr_output_manager_v1 *)
    {
        auto *self = static_cast<WlrootsOutputs *>(data);
        self->m_finished = true;
        for (WlrHead &h : self->m_heads)
            destroy(h);
        self->m_heads.clear();
    }

    // Head events.
    static WlrHead &head(void *data) { return *static_cast<WlrHead *>(data); }
    static void headName(void *data, zwlr_output_head_v1 *, const char *name)
    {
        head(data).state.name = name ? name : "";
    }
    static void ignoreText(void *, zwlr_output_head_v1 *, const char *) {}
    static void physicalSize(void *, zwlr_output_head_v1 *, int32_t, int32_t) {}
    static void modeAdded(void *data, zwlr_output_head_v1 *, zwlr_output_mode_v1 *proxy)
    {
        WlrMode &m = head(data).modes.emplace_back();
        m.head = &head(data);
        m.proxy = proxy;
        m.mode.serial = nextModeSerial();
        static const zwlr_output_mode_v1_listener listener{.size = &modeSize,
                                                           .refresh = &modeRefresh,
                                                           .preferred = &modePreferred,
                                                           .finished = &modeFinished};
        zwlr_output_mode_v1_add_listener(proxy, &listener, &m);
    }
    static void headEnabled(void *data, zwlr_output_head_v1 *, int32_t enabled)
    {
        head(data).state.enabled = enabled != 0;
        if (!enabled)
            head(data).current = nullptr;
    }
    static void currentMode(void *data, zwlr_output_head_v1 *, zwlr_output_mode_v1 *mode)
    {
        head(data).current = mode;
    }
    static void headPosition(void *data, zwlr_output_head_v1 *, int32_t x, int32_t y)
    {
        head(data).state.placement.xPx = x;
        head(data).state.placement.yPx = y;
    }
    static void headTransform(void *data, zwlr_output_head_v1 *, int32_t transform)
    {
        head(data).state.placement.transform = transform;
    }
    static void headScale(void *data, zwlr_output_head_v1 *, wl_fixed_t scale)
    {
        head(data).state.placement.scale = scale;
    }
    static void headFinished(void *data, zwlr_output_head_v1 *)
    {
        WlrHead &h = head(data);
        WlrootsOutputs *self = h.owner;
        destroy(h);
        self->m_heads.remove_if([&h](const WlrHead &other) { return &other == &h; });
    }

    // Mode events.
    static WlrMode &mode(void *data) { return *static_cast<WlrMode *>(data); }
    static void modeSize(void *data, zwlr_output_mode_v1 *, int32_t width, int32_t height)
    {
        mode(data).mode.widthPx = width;
        mode(data).mode.heightPx = height;
    }
    static void modeRefresh(void *data, zwlr_output_mode_v1 *, int32_t refresh)
    {
        mode(data).mode.refreshMilliHz = refresh;
    }
    static void modePreferred(void *, zwlr_output_mode_v1 *) {}
    static void modeFinished(void *data, zwlr_output_mode_v1 *)
    {
        WlrMode &m = mode(data);
        WlrHead &h = *m.head;
        if (h.current == m.proxy)
            h.current = nullptr;
        zwlr_output_mode_v1_destroy(m.proxy);
        h.modes.remove_if([&m](const WlrMode &other) { return &other == &m; });
    }

    // Configuration events.
    static void succeeded(void *data, zwlr_output_configuration_v1 *)
    {
        *static_cast<std::optional<Answer> *>(data) = Answer::Succeeded;
    }
    static void failed(void *data, zwlr_output_configuration_v1 *)
    {
        *static_cast<std::optional<Answer> *>(data) = Answer::Failed;
    }
    static void cancelled(void *data, zwlr_output_configuration_v1 *)
    {
        *static_cast<std::optional<Answer> *>(data) = Answer::Cancelled;
    }

    Connection &connection() { return m_connection; }

    Connection &m_connection;
    std::unique_ptr<Outputs> m_wl;
    zwlr_output_manager_v1 *m_manager = nullptr;
    bool m_finished = false;
    uint32_t m_serial = 0;
    std::list<WlrHead> m_heads; // stable addresses: each is its proxies' listener data
};

Answer WlrootsOutputs::configure(const std::vector<Setting> &settings, Clock::time_point deadline)
{
    if (!configurable())
        return Answer::Failed;
    // A fixed mode asked for must still be one of its head's, or nothing is sent.
    for (const Setting &s : settings) {
        if (!s.mode || s.mode->serial == 0)
            continue;
        bool found = false;
        for (const WlrHead &h : m_heads)
            for (const WlrMode &m : h.modes)
                found = found || (h.state.name == s.name && m.mode.serial == s.mode->serial);
        if (!found)
            return Answer::Failed;
    }
    const std::vector<Head> outputs = m_wl->heads();
    zwlr_output_configuration_v1 *config =
        zwlr_output_manager_v1_create_configuration(m_manager, m_serial);
    if (!config)
        return Answer::Lost;
    std::optional<Answer> answer;
    static const zwlr_output_configuration_v1_listener listener{
        .succeeded = &succeeded, .failed = &failed, .cancelled = &cancelled};
    zwlr_output_configuration_v1_add_listener(config, &listener, &answer);

    // Every head must be named: those without a setting keep the state they have.
    std::vector<zwlr_output_configuration_head_v1 *> configured;
    for (WlrHead &h : m_heads) {
        const Head now = effective(h, outputs);
        const Setting *setting = nullptr;
        for (const Setting &s : settings)
            if (s.name == now.name)
                setting = &s;
        const bool enabled = setting && setting->enabled ? *setting->enabled : now.enabled;
        if (!enabled) {
            zwlr_output_configuration_v1_disable_head(config, h.proxy);
            continue;
        }
        zwlr_output_configuration_head_v1 *ch =
            zwlr_output_configuration_v1_enable_head(config, h.proxy);
        configured.push_back(ch);
        const Mode *current = now.current();
        const std::optional<Mode> mode =
            setting && setting->mode ? setting->mode
                                     : (current ? std::optional<Mode>(*current) : std::nullopt);
        zwlr_output_mode_v1 *fixed = nullptr;
        if (mode && mode->serial != 0)
            for (const WlrMode &m : h.modes)
                if (m.mode.serial == mode->serial)
                    fixed = m.proxy;
        if (fixed)
            zwlr_output_configuration_head_v1_set_mode(ch, fixed);
        else if (mode && mode->serial == 0 && mode->widthPx > 0 && mode->heightPx > 0)
            zwlr_output_configuration_head_v1_set_custom_mode(ch, mode->widthPx, mode->heightPx,
                                                              std::max(mode->refreshMilliHz, 0));
        const auto position = setting && setting->position
                                  ? *setting->position
                                  : std::pair(now.placement.xPx, now.placement.yPx);
        const int32_t transform =
            setting && setting->transform ? *setting->transform : now.placement.transform;
        const int32_t scale = setting && setting->scale ? *setting->scale : now.placement.scale;
        zwlr_output_configuration_head_v1_set_position(ch, position.first, position.second);
        if (transform >= 0 && transform <= 7)
            zwlr_output_configuration_head_v1_set_transform(ch, transform);
        if (scale > 0)
            zwlr_output_configuration_head_v1_set_scale(ch, scale);
    }
    zwlr_output_configuration_v1_apply(config);

    // The connection's dispatching runs only while the configuration waits for its answer, so
    // the answer's storage outlives every event that can reach it.
    Connection &c = connection();
    const bool answered = c.dispatchUntil([&answer] { return answer.has_value(); }, deadline);
    zwlr_output_configuration_v1_destroy(config);
    for (zwlr_output_configuration_head_v1 *ch : configured)
        zwlr_output_configuration_head_v1_destroy(ch);
    if (answered)
        return *answer;
    return c.usable() ? Answer::NoAnswer : Answer::Lost;
}

} // namespace

std::unique_ptr<Outputs> wlrootsOutputs(Connection &connection)
{
    return std::make_unique<WlrootsOutputs>(connection);
}

} // namespace wayland

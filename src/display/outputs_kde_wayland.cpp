// KDE Plasma's output devices (kde_output_device_v2, one global per output) and output management
// (kde_output_management_v2).
//
// - The current display device is the output of priority 1: the first name of KWin's output order
//   (kde_output_order_v1), else the first enabled output. The order is part of the state: an
//   output enabled again stays out of it (and KDE's own tools count it as off) until it is given
//   its priority back.
// - A configuration names only what it changes, which matters: KWin writes the scale it is sent
//   into its kwinrc (for Xwayland), even the scale an output already has. There are no custom
//   modes, and no way to test a configuration before applying it. `applied` can cover a property
//   KWin ignored, so the driver reads the state again after it.
#include "outputs_wayland.h"

#include "kde-output-device-v2-client-protocol.h"
#include "kde-output-management-v2-client-protocol.h"
#include "kde-output-order-v1-client-protocol.h"

#include <list>

namespace wayland
{
namespace
{

// Mirrors the compositor's outputs in m_devices and their order in m_orderNames, both filled by
// event handlers while the connection dispatches. heads() and deviceName() read that mirror
// without asking the compositor. configure() sends changes and waits for the answer, but does not
// touch the mirror itself: new values arrive as ordinary device events.
class KdeOutputs final : public Outputs
{
public:
    explicit KdeOutputs(Connection &connection) : m_connection(connection)
    {
        // Globals announced before this object existed go through the same added() as those that
        // come later through the callback.
        for (const Connection::Global &g : connection.globals())
            added(g);
        connection.onGlobalAdded = [this](const Connection::Global &g) { added(g); };
        connection.onGlobalRemoved = [this](uint32_t name) { removed(name); };
    }

    ~KdeOutputs() override
    {
        // Both callbacks capture this, so they are cleared before anything is torn down; the
        // connection outlives this object and could otherwise call into it.
        m_connection.onGlobalAdded = nullptr;
        m_connection.onGlobalRemoved = nullptr;
        for (Device &d : m_devices)
            destroy(d);
        if (m_order)
            kde_output_order_v1_destroy(m_order);
        if (m_management)
            kde_output_management_v2_destroy(m_management);
    }

    // Builds a fresh snapshot on each call. The stored state has neither modes nor current mode
    // nor priority; these are filled into the copy from the device's mode list and the output
    // order.
    std::vector<Head> heads() const override
    {
        std::vector<Head> heads;
        for (const Device &d : m_devices) {
            Head head = d.state;
            if (head.name.empty())
                head.name = d.uuid; // before version 2 an output device has no name
            for (const KdeMode &m : d.modes)
                head.modes.push_back(m.mode);
            // Stays 0 for a disabled output, even when the compositor has named a current mode for
            // it.
            head.currentMode = 0;
            if (head.enabled)
                for (const KdeMode &m : d.modes)
                    if (m.proxy == d.current)
                        head.currentMode = m.mode.serial;
            // Priorities count from 1: with the order {A, B}, B gets 2. An output missing from the
            // order keeps the default of Head.
            for (size_t i = 0; i < m_orderNames.size(); ++i)
                if (m_orderNames[i] == head.name)
                    head.priority = static_cast<uint32_t>(i + 1);
            heads.push_back(std::move(head));
        }
        return heads;
    }

    // Takes the first name in the order whose output is enabled and has a current mode, so a stale
    // or dark entry is passed over. When no name qualifies, the base class chooses.
    std::string deviceName() const override
    {
        const std::vector<Head> all = heads();
        for (const std::string &name : m_orderNames)
            for (const Head &head : all)
                if (head.name == name && head.enabled && head.current())
                    return name;
        return Outputs::deviceName();
    }

    bool configurable() const override { return m_management != nullptr; }

    Answer configure(const std::vector<Setting> &settings, Clock::time_point deadline) override;

private:
    struct Device;
    // The address of a KdeMode is its proxy's listener data. The pointer back to the device lets
    // modeRemoved() reach the list that holds the mode.
    struct KdeMode {
        Device *device = nullptr;
        kde_output_device_mode_v2 *proxy = nullptr;
        Mode mode;
    };
    struct Device {
        uint32_t global = 0;
        kde_output_device_v2 *proxy = nullptr;
        std::string uuid;
        Head state;
        // A list, because adding or removing one mode must not move the others, whose addresses
        // libwayland holds.
        std::list<KdeMode> modes;
        // Refers to a proxy owned by an entry of `modes`; modeRemoved() clears it when that entry
        // goes.
        kde_output_device_mode_v2 *current = nullptr;
    };

    void added(const Connection::Global &g)
    {
        if (g.interface == kde_output_device_v2_interface.name) {
            // The entry is created before the bind, as its final address is handed to the listener
            // below.
            Device &d = m_devices.emplace_back();
            d.global = g.name;
            d.proxy = static_cast<kde_output_device_v2 *>(
                m_connection.bind(g, &kde_output_device_v2_interface, 2));
            // Static because libwayland keeps the pointer to the listener and does not copy the
            // table.
            static const kde_output_device_v2_listener listener{
                .geometry = &geometry,
                .current_mode = &currentMode,
                .mode = &modeAdded,
                .done = &done,
                .scale = &scale,
                .edid = &ignoreText,
                .enabled = &enabled,
                .uuid = &uuid,
                .serial_number = &ignoreText,
                .eisa_id = &ignoreText,
                .capabilities = &ignoreNumber,
                .overscan = &ignoreNumber,
                .vrr_policy = &ignoreNumber,
                .rgb_range = &ignoreNumber,
                .name = &name,
            };
            if (d.proxy)
                kde_output_device_v2_add_listener(d.proxy, &listener, &d);
        } else if (g.interface == kde_output_management_v2_interface.name && !m_management) {
            // Only the first such global is bound; the test on m_management above skips further
            // ones.
            m_management = static_cast<kde_output_management_v2 *>(
                m_connection.bind(g, &kde_output_management_v2_interface, 3));
        } else if (g.interface == kde_output_order_v1_interface.name && !m_order) {
            m_order = static_cast<kde_output_order_v1 *>(
                m_connection.bind(g, &kde_output_order_v1_interface, 1));
            static const kde_output_order_v1_listener listener{.output = &orderName,
                                                               .done = &orderDone};
            if (m_order)
                kde_output_order_v1_add_listener(m_order, &listener, this);
        }
    }

    void removed(uint32_t global)
    {
        // Devices are matched by the global's number, so the removal of some other kind of global
        // erases nothing. The proxies are destroyed before the list node goes, since the node is
        // their listener data.
        std::erase_if(m_devices, [global](Device &d) {
            if (d.global != global)
                return false;
            destroy(d);
            return true;
        });
    }

    // Destroys the mode proxies as well as the device's own, so that no later event is delivered
    // to a freed Device or KdeMode. The device proxy may be null when the bind gave none.
    static void destroy(Device &d)
    {
        for (KdeMode &m : d.modes)
            kde_output_device_mode_v2_destroy(m.proxy);
        d.modes.clear();
        if (d.proxy)
            kde_output_device_v2_destroy(d.proxy);
        d.proxy = nullptr;
    }

    // Device events.
    static Device &device(void *data) { return *static_cast<Device *>(data); }
    // Only position and transform are kept; the physical size, subpixel layout, make and model are
    // passed over.
    static void geometry(void *data, kde_output_device_v2 *, int32_t x, int32_t y, int32_t, int32_t,
                         int32_t, const char *, const char *, int32_t transform)
    {
        Placement &p = device(data).state.placement;
        p.xPx = x;
        p.yPx = y;
        p.transform = transform;
    }
    static void currentMode(void *data, kde_output_device_v2 *, kde_output_device_mode_v2 *mode)
    {
        device(data).current = mode;
    }
    // Each mode gets a serial of our own, by which heads() reports it and configure() finds it
    // again; the proxy stays inside this class. Size and refresh follow in events of the mode's
    // own, so the listener is attached at once.
    static void modeAdded(void *data, kde_output_device_v2 *, kde_output_device_mode_v2 *proxy)
    {
        KdeMode &m = device(data).modes.emplace_back();
        m.device = &device(data);
        m.proxy = proxy;
        m.mode.serial = nextModeSerial();
        static const kde_output_device_mode_v2_listener listener{.size = &modeSize,
                                                                 .refresh = &modeRefresh,
                                                                 .preferred = &modePreferred,
                                                                 .removed = &modeRemoved};
        kde_output_device_mode_v2_add_listener(proxy, &listener, &m);
    }
    // Nothing waits for this event: each handler stores its value as it arrives.
    static void done(void *, kde_output_device_v2 *) {}
    // Kept in wl_fixed_t, which counts 1/256ths: a scale of 1.5 is 384. configure() sends scales
    // in the same unit, so no rounding comes between.
    static void scale(void *data, kde_output_device_v2 *, wl_fixed_t factor)
    {
        device(data).state.placement.scale = factor;
    }
    // Events of no interest still need a handler, because libwayland aborts on a null listener
    // entry.
    static void ignoreText(void *, kde_output_device_v2 *, const char *) {}
    static void ignoreNumber(void *, kde_output_device_v2 *, uint32_t) {}
    static void enabled(void *data, kde_output_device_v2 *, int32_t on)
    {
        device(data).state.enabled = on != 0;
    }
    static void uuid(void *data, kde_output_device_v2 *, const char *text)
    {
        device(data).uuid = text ? text : "";
    }
    static void name(void *data, kde_output_device_v2 *, const char *text)
    {
        device(data).state.name = text ? text : "";
    }

    // Mode events.
    static KdeMode &mode(void *data) { return *static_cast<KdeMode *>(data); }
    static void modeSize(void *data, kde_output_device_mode_v2 *, int32_t width, int32_t height)
    {
        mode(data).mode.widthPx = width;
        mode(data).mode.heightPx = height;
    }
    static void modeRefresh(void *data, kde_output_device_mode_v2 *, int32_t refresh)
    {
        mode(data).mode.refreshMilliHz = refresh;
    }
    static void modePreferred(void *, kde_output_device_mode_v2 *) {}
    // The order matters: `current` is cleared while the proxy can still be compared, then the
    // proxy is destroyed, and last the list entry is erased. That frees `m` itself, so nothing may
    // use it afterwards.
    static void modeRemoved(void *data, kde_output_device_mode_v2 *)
    {
        KdeMode &m = mode(data);
        Device &d = *m.device;
        if (d.current == m.proxy)
            d.current = nullptr;
        kde_output_device_mode_v2_destroy(m.proxy);
        d.modes.remove_if([&m](const KdeMode &other) { return &other == &m; });
    }

    // Output order events: the names in priority order, then done.
    static void orderName(void *data, kde_output_order_v1 *, const char *name)
    {
        // Names gather in m_orderNext until the done event, so that readers of m_orderNames do not
        // see half an order.
        static_cast<KdeOutputs *>(data)->m_orderNext.push_back(name ? name : "");
    }
    static void orderDone(void *data, kde_output_order_v1 *)
    {
        auto *self = static_cast<KdeOutputs *>(data);
        // The new order replaces the old one whole. The clear() that follows is needed because a
        // moved-from vector has no specified content.
        self->m_orderNames = std::move(self->m_orderNext);
        self->m_orderNext.clear();
    }

    // Configuration events.
    static void applied(void *data, kde_output_configuration_v2 *)
    {
        *static_cast<std::optional<Answer> *>(data) = Answer::Succeeded;
    }
    // As in applied(), `data` points at the local `answer` of configure(), which is waiting for it
    // to be set.
    static void failed(void *data, kde_output_configuration_v2 *)
    {
        *static_cast<std::optional<Answer> *>(data) = Answer::Failed;
    }

    Connection &m_connection;
    kde_output_management_v2 *m_management = nullptr;
    kde_output_order_v1 *m_order = nullptr;
    std::vector<std::string> m_orderNames, m_orderNext;
    std::list<Device> m_devices; // stable addresses: each is its proxies' listener data
};

// Works in two passes: the first resolves every setting to a device and mode, the second sends the
// requests, so an unknown name or mode fails the call before the compositor has been sent
// anything. Then it dispatches events until an answer comes or the deadline passes.
Answer KdeOutputs::configure(const std::vector<Setting> &settings, Clock::time_point deadline)
{
    if (!m_management)
        return Answer::Failed;
    // Everything named must exist as it was listed, or nothing is sent.
    struct Target {
        const Setting *setting;
        Device *device;
        kde_output_device_mode_v2 *mode;
    };
    // The raw pointers held here stay valid because no events are dispatched between the lookup
    // and the apply request; dispatching could remove a device or mode. They are not used after
    // that.
    std::vector<Target> targets;
    for (const Setting &s : settings) {
        Device *found = nullptr;
        // Falls back to the uuid just as heads() does, so that a name reported there is found
        // here.
        for (Device &d : m_devices)
            if ((d.state.name.empty() ? d.uuid : d.state.name) == s.name)
                found = &d;
        if (!found)
            return Answer::Failed;
        kde_output_device_mode_v2 *mode = nullptr;
        if (s.mode) {
            // A serial of 0 matches nothing, so a setting with a mode that was not listed ends in
            // Failed.
            for (const KdeMode &m : found->modes)
                if (m.mode.serial == s.mode->serial && s.mode->serial != 0)
                    mode = m.proxy;
            if (!mode)
                return Answer::Failed; // no such mode, and no custom modes here
        }
        targets.push_back({&s, found, mode});
    }

    kde_output_configuration_v2 *config =
        kde_output_management_v2_create_configuration(m_management);
    if (!config)
        return Answer::Lost;
    // Its address is the listener data of `config`, so it has to live until that proxy is
    // destroyed.
    std::optional<Answer> answer;
    static const kde_output_configuration_v2_listener listener{.applied = &applied,
                                                               .failed = &failed};
    kde_output_configuration_v2_add_listener(config, &listener, &answer);
    for (const Target &t : targets) {
        const Setting &s = *t.setting;
        // An absent value leaves the output on or off as it is and sends no request for it.
        if (s.enabled)
            kde_output_configuration_v2_enable(config, t.device->proxy, *s.enabled ? 1 : 0);
        // An output being switched off gets no further properties; one being switched on, or left
        // as it is, gets those that are set.
        if (s.enabled.value_or(true)) {
            if (t.mode)
                kde_output_configuration_v2_mode(config, t.device->proxy, t.mode);
            if (s.position)
                kde_output_configuration_v2_position(config, t.device->proxy, s.position->first,
                                                     s.position->second);
            if (s.transform)
                kde_output_configuration_v2_transform(config, t.device->proxy, *s.transform);
            if (s.scale && *s.scale > 0)
                kde_output_configuration_v2_scale(config, t.device->proxy, *s.scale);
            // The configuration object has the version of the management object it was created
            // from, so that version is the one asked. Sending a request the bound version lacks
            // would be a protocol error, which ends the connection; on an older version the
            // priority is left out.
            if (s.priority && *s.priority > 0 &&
                kde_output_management_v2_get_version(m_management) >=
                    KDE_OUTPUT_CONFIGURATION_V2_SET_PRIORITY_SINCE_VERSION)
                kde_output_configuration_v2_set_priority(config, t.device->proxy, *s.priority);
        }
    }
    kde_output_configuration_v2_apply(config);
    const bool answered =
        m_connection.dispatchUntil([&answer] { return answer.has_value(); }, deadline);
    // Destroyed on every outcome, before returning: after a timeout, a late answer would otherwise
    // be written to `answer` when it no longer exists.
    kde_output_configuration_v2_destroy(config);
    if (answered)
        return *answer;
    // Tells a compositor that has merely not answered by the deadline from a connection that can
    // no longer be used.
    return m_connection.usable() ? Answer::NoAnswer : Answer::Lost;
}

} // namespace

// The connection must outlive the returned object, which keeps a reference to it and uses it in
// its destructor.
std::unique_ptr<Outputs> kdeOutputs(Connection &connection)
{
    return std::make_unique<KdeOutputs>(connection);
}

} // namespace wayland

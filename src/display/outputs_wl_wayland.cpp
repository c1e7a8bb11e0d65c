// Plain wl_output: every Wayland compositor has it, and it tells only the mode in force, where the
// output sits and its scale. Outputs have names from version 4 on. No way to change anything.
#include "outputs_wayland.h"

#include <algorithm>
#include <atomic>
#include <list>

namespace wayland
{

// A listed mode wins over the custom one. The pointer leads into this Head, so it must not outlive
// the Head or a change to its modes.
const Mode *Head::current() const
{
    if (const Mode *listed = mode(currentMode))
        return listed;
    return custom ? &*custom : nullptr;
}

const Mode *Head::mode(uint64_t serial) const
{
    // Zero stands for "no listed mode", so it must not match an entry; current() relies on this to
    // fall through to the custom mode.
    if (serial == 0)
        return nullptr;
    for (const Mode &m : modes)
        if (m.serial == serial)
            return &m;
    return nullptr;
}

// Takes the first head in heads() order that is enabled and has a known mode. The name is returned
// by value because the list is a temporary.
std::string Outputs::deviceName() const
{
    for (const Head &head : heads())
        if (head.enabled && head.current())
            return head.name;
    return {};
}

uint64_t nextModeSerial()
{
    // Incremented before it is returned, so the first serial is 1 and 0 stays free for custom
    // modes. Atomic, so concurrent callers get different numbers.
    static std::atomic<uint64_t> last{0};
    return ++last;
}

namespace
{

class WlOutputs final : public Outputs
{
public:
    explicit WlOutputs(Connection &connection) : m_connection(connection)
    {
        // Outputs already in the registry are taken in here; the callbacks set below handle those
        // that come and go later.
        for (const Connection::Global &g : connection.globals())
            added(g);
        connection.onGlobalAdded = [this](const Connection::Global &g) { added(g); };
        connection.onGlobalRemoved = [this](uint32_t name) { removed(name); };
    }

    ~WlOutputs() override
    {
        // Both callbacks capture this object, so they are cleared before it goes away.
        m_connection.onGlobalAdded = nullptr;
        m_connection.onGlobalRemoved = nullptr;
        for (Output &o : m_outputs)
            destroy(o);
    }

    std::vector<Head> heads() const override
    {
        std::vector<Head> heads;
        for (const Output &o : m_outputs) {
            Head head;
            head.name = o.name;
            // Until a current mode has arrived the size is 0x0, and the head counts as disabled.
            // Since no mode list is kept, a lit head carries its mode as custom, with serial 0.
            head.enabled = o.current.widthPx > 0 && o.current.heightPx > 0;
            if (head.enabled)
                head.custom = o.current;
            head.placement = o.placement;
            heads.push_back(std::move(head));
        }
        return heads;
    }

    bool configurable() const override { return false; }
    Answer configure(const std::vector<Setting> &, Clock::time_point) override
    {
        return Answer::Failed;
    }

private:
    struct Output {
        uint32_t global = 0;
        wl_output *proxy = nullptr;
        std::string name;
        Mode current;
        Placement placement;
    };

    void added(const Connection::Global &g)
    {
        if (g.interface != wl_output_interface.name)
            return;
        static const wl_output_listener listener{.geometry = &geometry,
                                                 .mode = &mode,
                                                 .done = &done,
                                                 .scale = &scale,
                                                 .name = &naming,
                                                 .description = &description};
        // The entry goes into the list before the listener is set, because its address is handed
        // over as the listener's data.
        Output &o = m_outputs.emplace_back();
        o.global = g.name;
        o.proxy = static_cast<wl_output *>(m_connection.bind(g, &wl_output_interface, 4));
        if (o.proxy)
            wl_output_add_listener(o.proxy, &listener, &o);
    }

    void removed(uint32_t name)
    {
        // Matches on the registry's number for the global, not on the output's name. The proxy is
        // destroyed before its entry, so no event can reach freed data.
        std::erase_if(m_outputs, [name](Output &o) {
            if (o.global != name)
                return false;
            destroy(o);
            return true;
        });
    }

    static void destroy(Output &o)
    {
        if (!o.proxy)
            return;
        // The release request tells the compositor too, but older versions of the interface lack
        // it; there only the client's proxy is destroyed.
        if (wl_output_get_version(o.proxy) >= WL_OUTPUT_RELEASE_SINCE_VERSION)
            wl_output_release(o.proxy);
        else
            wl_output_destroy(o.proxy);
        o.proxy = nullptr;
    }

    static void geometry(void *data, wl_output *, int32_t x, int32_t y, int32_t, int32_t, int32_t,
                         const char *, const char *, int32_t transform)
    {
        auto *o = static_cast<Output *>(data);
        o->placement.xPx = x;
        o->placement.yPx = y;
        o->placement.transform = transform;
    }
    static void mode(void *data, wl_output *, uint32_t flags, int32_t width, int32_t height,
                     int32_t refresh)
    {
        // Modes not flagged as current are dropped. A new current mode overwrites the previous
        // one.
        if (flags & WL_OUTPUT_MODE_CURRENT)
            static_cast<Output *>(data)->current = {0, width, height, refresh};
    }
    // Nothing to commit here: each event writes its value straight into the Output.
    static void done(void *, wl_output *) {}
    // A factor of 2 becomes 512. The upper bound of 65536 gives 16777216, which still fits in 32
    // bits.
    static void scale(void *data, wl_output *, int32_t factor)
    {
        // Clamped: a whole-number factor far past any real one must not overflow the fixed value.
        static_cast<Output *>(data)->placement.scale = std::clamp(factor, 0, 1 << 16) * ScaleOne;
    }
    static void naming(void *data, wl_output *, const char *name)
    {
        static_cast<Output *>(data)->name = name ? name : "";
    }
    static void description(void *, wl_output *, const char *) {}

    Connection &m_connection;
    std::list<Output> m_outputs; // stable addresses: each is its proxy's listener data
};

} // namespace

std::unique_ptr<Outputs> wlOutputs(Connection &connection)
{
    return std::make_unique<WlOutputs>(connection);
}

} // namespace wayland

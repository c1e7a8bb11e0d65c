/*
 * Runs a small Wayland server on its own thread, offering a set of fake heads through either the
 * wlroots or the KDE output-management protocol, plus plain wl_output. Client requests build a
 * pending copy of the heads; finish() records it, picks the scripted reply, may adopt the copy,
 * and broadcast() then tells the clients. Public methods reach that state by queueing work through
 * run(), so while the server runs its state is touched on one thread. The constructor sets
 * everything up before starting the thread, and stop() must end the thread before the display is
 * destroyed.
 */
#include "fake_compositor_wayland.h"

#include "kde-output-device-v2-server-protocol.h"
#include "kde-output-management-v2-server-protocol.h"
#include "kde-output-order-v1-server-protocol.h"
#include "wlr-output-management-unstable-v1-server-protocol.h"

#include <wayland-server.h>

#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <list>
#include <mutex>
#include <thread>

namespace wlfake
{
namespace
{

// Gives the mode text used in the recorded lines, with the rate left in millihertz: {1920, 1080,
// 60000} becomes "1920x1080@60000".
std::string modeText(const Mode &m)
{
    return std::to_string(m.widthPx) + "x" + std::to_string(m.heightPx) + "@" +
           std::to_string(m.refreshMilliHz);
}

// What a protocol object stands for; the resource's user data.
struct Ref {
    // The Ref names its head by id and not by pointer, so an object that outlives an unplugged
    // head looks it up and finds nothing instead of reaching freed memory.
    FakeCompositor::Impl *impl = nullptr;
    uint64_t head = 0; // the head's id
    int mode = -1;     // a mode's index
};

} // namespace

struct FakeCompositor::Impl {
    // The id identifies an output for good: ids come from a rising counter and are not reused
    // after an unplug. The two globals are kept so that remove() can withdraw them.
    struct Output {
        uint64_t id = 0;
        Head head;
        wl_global *device = nullptr; // KDE's per-output global
        wl_global *output = nullptr; // wl_output
    };
    // One client's objects for one head.
    struct Bound {
        uint64_t head = 0;
        wl_resource *resource = nullptr;
        // In the order of the head's own mode list, so Head::current indexes both; the KDE and
        // wlroots state senders rely on this.
        std::vector<wl_resource *> modes;
    };
    // A configuration being built: the requests as text, and the state it asks for.
    struct Pending {
        Impl *impl = nullptr;
        std::vector<std::string> lines;
        // Starts as a copy of the outputs in force, so whatever the client does not mention keeps
        // its present value when the copy is adopted.
        std::vector<Output> wanted;
        // One entry for each enable or disable request, duplicates kept, because finish() counts
        // them to find heads named twice or not at all.
        std::vector<uint64_t> named;
        // The serial the client passed when it created a wlroots configuration; finish() compares
        // it with the current one. KDE configurations leave it 0 and are not checked.
        uint32_t serial = 0;
        bool used = false;
    };

    Api api;
    Reply answer = Reply::Succeed;
    std::list<Output> outputs;
    uint64_t nextId = 1;
    // Rises with each broadcast. A wlroots configuration built on an older value is answered with
    // "cancelled".
    uint32_t serial = 1;
    // One list of lines per configuration that was applied or tested, in the order they arrived.
    std::vector<std::vector<std::string>> received;

    wl_display *display = nullptr;
    wl_event_loop *loop = nullptr;
    // An eventfd watched by the event loop; writing to it gets the thread out of a dispatch that
    // would otherwise block until a client speaks.
    int wake = -1;
    wl_event_source *wakeSource = nullptr;
    std::string dir, name;
    bool running = false;
    std::thread thread;
    // Guards the queue and the running and frozen flags, and pairs with `changed`. The protocol
    // state is not under it: that is kept to the compositor's thread while it runs.
    std::mutex lock;
    std::condition_variable changed;
    std::list<std::function<void()>> queue;
    bool frozen = false;

    std::vector<wl_resource *> managers; // wlroots managers
    std::list<Bound> bound;              // heads (wlroots) or devices (KDE), per client
    std::list<Bound> wlOutputs;

    Output *find(uint64_t id)
    {
        for (Output &o : outputs)
            if (o.id == id)
                return &o;
        return nullptr;
    }
    Output *find(const std::string &headName)
    {
        for (Output &o : outputs)
            if (o.head.name == headName)
                return &o;
        return nullptr;
    }

    // Runs `work` on the compositor's thread and waits for it.
    void run(std::function<void()> work)
    {
        // Must not be called from the compositor's own thread, which would then wait for work that
        // it alone can run. When the server is not running the work is dropped, so callers keep
        // whatever default result they had.
        std::unique_lock<std::mutex> hold(lock);
        if (!running)
            return;
        bool done = false;
        // The work itself runs without the lock. The flag is set and signalled under it, because
        // `done` and the captures live in the caller's frame, and the caller cannot wake and leave
        // until the lock is let go.
        queue.push_back([&] {
            work();
            std::lock_guard<std::mutex> g(lock);
            done = true;
            changed.notify_all();
        });
        const uint64_t one = 1;
        (void)!::write(wake, &one, sizeof one);
        // The wait releases the lock so the thread can take the queue. Testing `running` as well
        // lets stop() free a caller whose work is stuck behind a freeze.
        changed.wait(hold, [&] { return done || !running; });
    }

    static int woken(int fd, uint32_t, void *data)
    {
        auto *self = static_cast<Impl *>(data);
        // Reading resets the eventfd's counter to 0. Without it the descriptor would stay readable
        // and the loop would spin.
        uint64_t count;
        (void)!::read(fd, &count, sizeof count);
        // Several writes may collapse into one wake-up, so the whole queue is taken at once. It is
        // swapped out under the lock and run without it, since the queued items take that lock
        // themselves.
        std::list<std::function<void()>> work;
        {
            std::lock_guard<std::mutex> g(self->lock);
            work.swap(self->queue);
        }
        for (auto &w : work)
            w();
        return 0;
    }

    // --- wl_output -------------------------------------------------------------------------
    static void sendWlOutput(wl_resource *r, const Head &h)
    {
        wl_output_send_geometry(r, h.xPx, h.yPx, 0, 0, WL_OUTPUT_SUBPIXEL_UNKNOWN, "Fake", "Fake",
                                h.transform);
        // A custom mode wins over the listed one. With neither, or with an index outside the list,
        // no mode event is sent.
        const Mode *m = h.custom ? &*h.custom
                                 : (h.current >= 0 && h.current < int(h.modes.size())
                                        ? &h.modes[size_t(h.current)]
                                        : nullptr);
        if (h.enabled && m)
            wl_output_send_mode(r, WL_OUTPUT_MODE_CURRENT, m->widthPx, m->heightPx,
                                m->refreshMilliHz);
        // wl_output's scale is a whole number while Head::scale is 24.8 fixed point: 384 (1.5)
        // gives 384 / 256 = 1, 512 gives 2, and anything below 256 is raised to 1. The version
        // checks keep newer events from clients that bound an older wl_output.
        if (wl_resource_get_version(r) >= WL_OUTPUT_SCALE_SINCE_VERSION)
            wl_output_send_scale(r, std::max(1, h.scale / 256));
        if (wl_resource_get_version(r) >= WL_OUTPUT_NAME_SINCE_VERSION)
            wl_output_send_name(r, h.name.c_str());
        if (wl_resource_get_version(r) >= WL_OUTPUT_DONE_SINCE_VERSION)
            wl_output_send_done(r);
    }
    static void bindWlOutput(wl_client *client, void *data, uint32_t version, uint32_t id)
    {
        auto *ref = static_cast<Ref *>(data);
        Impl *self = ref->impl;
        // The object is created even if the head has gone since the global was announced, because
        // the client has already used up the id. Such an object simply gets no events.
        wl_resource *r = wl_resource_create(client, &wl_output_interface, int(version), id);
        static const struct wl_output_interface impl {
            .release = &destroyResource
        };
        // The user data here is the Impl and not a Ref, which is what forgetWlOutput casts it back
        // to.
        wl_resource_set_implementation(r, &impl, self, &forgetWlOutput);
        self->wlOutputs.push_back({ref->head, r, {}});
        if (Output *o = self->find(ref->head))
            sendWlOutput(r, o->head);
    }
    static void forgetWlOutput(wl_resource *r)
    {
        // Runs when the client releases the output or disconnects. Dropping the entry keeps
        // broadcast() from sending to a dead resource.
        auto *self = static_cast<Impl *>(wl_resource_get_user_data(r));
        self->wlOutputs.remove_if([r](const Bound &b) { return b.resource == r; });
    }
    static void destroyResource(wl_client *, wl_resource *r) { wl_resource_destroy(r); }

    // --- wlroots ---------------------------------------------------------------------------
    void sendWlrHeadState(wl_resource *r, const Bound &b, const Head &h)
    {
        zwlr_output_head_v1_send_enabled(r, h.enabled);
        // A custom mode has no mode object to point at, so a head using one is reported enabled
        // with no current mode.
        if (h.enabled && !h.custom && h.current >= 0 && size_t(h.current) < b.modes.size())
            zwlr_output_head_v1_send_current_mode(r, b.modes[size_t(h.current)]);
        // A disabled head has no place in the layout, so position, transform and scale are left
        // out.
        if (h.enabled) {
            zwlr_output_head_v1_send_position(r, h.xPx, h.yPx);
            zwlr_output_head_v1_send_transform(r, h.transform);
            zwlr_output_head_v1_send_scale(r, h.scale);
        }
    }
    void announceWlrHead(wl_resource *manager, const Output &o)
    {
        wl_client *client = wl_resource_get_client(manager);
        const int version = wl_resource_get_version(manager);
        // Id 0 makes the server choose the id, since this object is created by an event and not by
        // a client request.
        wl_resource *head = wl_resource_create(client, &zwlr_output_head_v1_interface, version, 0);
        wl_resource_set_implementation(head, nullptr, new Ref{this, o.id, -1}, &forgetBound);
        // The head must be introduced by this event before anything is sent on it; the client does
        // not know the object until then. The same holds for the modes below.
        zwlr_output_manager_v1_send_head(manager, head);
        zwlr_output_head_v1_send_name(head, o.head.name.c_str());
        zwlr_output_head_v1_send_description(head, ("Fake " + o.head.name).c_str());
        Bound b{o.id, head, {}};
        for (size_t i = 0; i < o.head.modes.size(); ++i) {
            wl_resource *m = wl_resource_create(client, &zwlr_output_mode_v1_interface, version, 0);
            wl_resource_set_implementation(m, nullptr, new Ref{this, o.id, int(i)}, &freeRef);
            zwlr_output_head_v1_send_mode(head, m);
            zwlr_output_mode_v1_send_size(m, o.head.modes[i].widthPx, o.head.modes[i].heightPx);
            zwlr_output_mode_v1_send_refresh(m, o.head.modes[i].refreshMilliHz);
            b.modes.push_back(m);
        }
        // State comes after the modes because the current mode is given as one of the objects just
        // announced.
        sendWlrHeadState(head, b, o.head);
        bound.push_back(std::move(b));
    }
    static void bindWlrManager(wl_client *client, void *data, uint32_t version, uint32_t id)
    {
        auto *self = static_cast<Impl *>(data);
        wl_resource *r =
            wl_resource_create(client, &zwlr_output_manager_v1_interface, int(version), id);
        static const struct zwlr_output_manager_v1_interface impl {
            .create_configuration = &wlrCreateConfiguration, .stop = &wlrStop
        };
        wl_resource_set_implementation(r, &impl, self, &forgetManager);
        self->managers.push_back(r);
        for (const Output &o : self->outputs)
            self->announceWlrHead(r, o);
        // Closes the first burst and hands over the serial the client must give back when it
        // creates a configuration.
        zwlr_output_manager_v1_send_done(r, self->serial);
    }
    static void forgetManager(wl_resource *r)
    {
        auto *self = static_cast<Impl *>(wl_resource_get_user_data(r));
        std::erase(self->managers, r);
    }
    static void wlrStop(wl_client *, wl_resource *r)
    {
        // Destroying the resource runs forgetManager, so later broadcasts pass this manager by.
        // The heads already announced stay in `bound`.
        zwlr_output_manager_v1_send_finished(r);
        wl_resource_destroy(r);
    }
    static void forgetBound(wl_resource *r)
    {
        // Serves the wlroots heads and the KDE devices alike, both of which carry a Ref of their
        // own. A KDE device bound after its head went has no entry in `bound`, and the removal
        // then does nothing.
        auto *ref = static_cast<Ref *>(wl_resource_get_user_data(r));
        ref->impl->bound.remove_if([r](const Bound &b) { return b.resource == r; });
        delete ref;
    }
    static void freeRef(wl_resource *r) { delete static_cast<Ref *>(wl_resource_get_user_data(r)); }
    // A configuration's resource and its configuration heads share its pending state.
    using Shared = std::shared_ptr<Pending>;
    struct HeadConfig {
        Shared pending;
        uint64_t head = 0;
    };
    static void freePending(wl_resource *r)
    {
        delete static_cast<Shared *>(wl_resource_get_user_data(r));
    }
    static void freeHeadConfig(wl_resource *r)
    {
        delete static_cast<HeadConfig *>(wl_resource_get_user_data(r));
    }
    static Pending *pendingOf(wl_resource *config)
    {
        return static_cast<Shared *>(wl_resource_get_user_data(config))->get();
    }
    static Shared newPending(Impl *self)
    {
        auto p = std::make_shared<Pending>();
        p->impl = self;
        // Whole outputs are copied, including the global pointers, but finish() takes back no more
        // than the Head part.
        for (const Output &o : self->outputs)
            p->wanted.push_back(o);
        return p;
    }

    static Ref *refOf(wl_resource *r) { return static_cast<Ref *>(wl_resource_get_user_data(r)); }
    std::string headName(uint64_t id)
    {
        Output *o = find(id);
        return o ? o->head.name : "(gone)";
    }
    // Looks in the pending copy, not in the outputs in force. Null when the head had already gone
    // at the time the configuration was created.
    Output *wantedFor(Pending &p, uint64_t id)
    {
        for (Output &o : p.wanted)
            if (o.id == id)
                return &o;
        return nullptr;
    }

    static void wlrCreateConfiguration(wl_client *client, wl_resource *manager, uint32_t id,
                                       uint32_t serial)
    {
        auto *self = static_cast<Impl *>(wl_resource_get_user_data(manager));
        wl_resource *r = wl_resource_create(client, &zwlr_output_configuration_v1_interface,
                                            wl_resource_get_version(manager), id);
        static const struct zwlr_output_configuration_v1_interface impl {
            .enable_head = &wlrEnableHead, .disable_head = &wlrDisableHead, .apply = &wlrApply,
            .test = &wlrTest, .destroy = &destroyResource
        };
        Shared p = newPending(self);
        // The serial is merely stored here; a stale one is not refused until the configuration is
        // applied or tested.
        p->serial = serial;
        wl_resource_set_implementation(r, &impl, new Shared(p), &freePending);
    }
    static Impl *implOf(wl_resource *config) { return pendingOf(config)->impl; }

    static void wlrEnableHead(wl_client *client, wl_resource *config, uint32_t id,
                              wl_resource *head)
    {
        Impl *self = implOf(config);
        Pending *p = pendingOf(config);
        const uint64_t headId = refOf(head)->head;
        // The line is recorded and the head counted even if it has been unplugged meanwhile, in
        // which case the name reads "(gone)".
        p->lines.push_back("enable " + self->headName(headId));
        p->named.push_back(headId);
        if (Output *o = self->wantedFor(*p, headId))
            o->head.enabled = true;
        wl_resource *ch = wl_resource_create(client, &zwlr_output_configuration_head_v1_interface,
                                             wl_resource_get_version(config), id);
        static const struct zwlr_output_configuration_head_v1_interface impl {
            .set_mode = &wlrSetMode, .set_custom_mode = &wlrSetCustomMode,
            .set_position = &wlrSetPosition, .set_transform = &wlrSetTransform,
            .set_scale = &wlrSetScale
        };
        // The new object gets its own copy of the shared pointer, so its setters write into the
        // same pending state as the configuration.
        wl_resource_set_implementation(
            ch, &impl,
            new HeadConfig{*static_cast<Shared *>(wl_resource_get_user_data(config)), headId},
            &freeHeadConfig);
    }
    // Finds the pending state and the head that a configuration head edits. The output is null
    // when that head is not in the pending copy, and the setters then ignore the request without
    // recording it.
    static std::pair<Pending *, Output *> target(wl_resource *ch)
    {
        auto *hc = static_cast<HeadConfig *>(wl_resource_get_user_data(ch));
        Pending *p = hc->pending.get();
        return {p, p->impl->wantedFor(*p, hc->head)};
    }
    static void wlrSetMode(wl_client *, wl_resource *ch, wl_resource *mode)
    {
        auto [p, o] = target(ch);
        if (!p || !o)
            return;
        const int index = refOf(mode)->mode;
        p->lines.push_back("mode " + o->head.name + " " +
                           (index >= 0 && size_t(index) < o->head.modes.size()
                                ? modeText(o->head.modes[size_t(index)])
                                : "?"));
        o->head.current = index;
        // Cleared because a custom mode would otherwise go on taking precedence over the listed
        // mode just chosen.
        o->head.custom.reset();
    }
    static void wlrSetCustomMode(wl_client *, wl_resource *ch, int32_t w, int32_t h, int32_t r)
    {
        auto [p, o] = target(ch);
        if (!p || !o)
            return;
        // A rate of 0 is accepted, while a width or height of 0 is not. Posting an error is fatal
        // to the client's connection, so nothing is recorded for the bad request.
        if (w <= 0 || h <= 0 || r < 0) {
            wl_resource_post_error(ch, ZWLR_OUTPUT_CONFIGURATION_HEAD_V1_ERROR_INVALID_CUSTOM_MODE,
                                   "bad custom mode");
            return;
        }
        p->lines.push_back("custom_mode " + o->head.name + " " + modeText({w, h, r}));
        // `current` keeps its old index; the senders look at `custom` first, so the index has no
        // effect until the custom mode is cleared.
        o->head.custom = Mode{w, h, r};
    }
    static void wlrSetPosition(wl_client *, wl_resource *ch, int32_t x, int32_t y)
    {
        auto [p, o] = target(ch);
        if (!p || !o)
            return;
        p->lines.push_back("position " + o->head.name + " " + std::to_string(x) + "," +
                           std::to_string(y));
        o->head.xPx = x;
        o->head.yPx = y;
    }
    static void wlrSetTransform(wl_client *, wl_resource *ch, int32_t t)
    {
        auto [p, o] = target(ch);
        if (!p || !o)
            return;
        // wl_output defines eight transforms, 0 to 7.
        if (t < 0 || t > 7) {
            wl_resource_post_error(ch, ZWLR_OUTPUT_CONFIGURATION_HEAD_V1_ERROR_INVALID_TRANSFORM,
                                   "bad transform");
            return;
        }
        p->lines.push_back("transform " + o->head.name + " " + std::to_string(t));
        o->head.transform = t;
    }
    static void wlrSetScale(wl_client *, wl_resource *ch, wl_fixed_t s)
    {
        auto [p, o] = target(ch);
        if (!p || !o)
            return;
        if (s <= 0) {
            wl_resource_post_error(ch, ZWLR_OUTPUT_CONFIGURATION_HEAD_V1_ERROR_INVALID_SCALE,
                                   "bad scale");
            return;
        }
        // The scale is recorded as the raw 24.8 value, so a scale of 1.5 appears as 384.
        p->lines.push_back("scale " + o->head.name + " " + std::to_string(s));
        o->head.scale = s;
    }
    static void wlrDisableHead(wl_client *, wl_resource *config, wl_resource *head)
    {
        Impl *self = implOf(config);
        Pending *p = pendingOf(config);
        const uint64_t headId = refOf(head)->head;
        p->lines.push_back("disable " + self->headName(headId));
        // Disabling counts as configuring the head: a client has to name those it turns off as
        // well as those it keeps.
        p->named.push_back(headId);
        if (Output *o = self->wantedFor(*p, headId))
            o->head.enabled = false;
    }
    static void wlrTest(wl_client *, wl_resource *config)
    {
        pendingOf(config)->lines.push_back("test");
        // A test uses the configuration up just as an apply does, so applying the same one
        // afterwards is a protocol error.
        implOf(config)->finish(config, true);
    }
    static void wlrApply(wl_client *, wl_resource *config)
    {
        pendingOf(config)->lines.push_back("apply");
        implOf(config)->finish(config, false);
    }

    // --- KDE -------------------------------------------------------------------------------
    void sendKdeState(wl_resource *r, const Bound &b, const Head &h)
    {
        kde_output_device_v2_send_geometry(r, h.xPx, h.yPx, 0, 0, 0, "Fake", "Fake", h.transform);
        // The index check leaves the current mode out when the head has none that can be named.
        if (h.enabled && h.current >= 0 && size_t(h.current) < b.modes.size())
            kde_output_device_v2_send_current_mode(r, b.modes[size_t(h.current)]);
        kde_output_device_v2_send_scale(r, h.scale);
        kde_output_device_v2_send_enabled(r, h.enabled);
        // Marks the end of a consistent set of changes; clients of this protocol hold back the
        // preceding events until it comes.
        kde_output_device_v2_send_done(r);
    }
    static void bindKdeDevice(wl_client *client, void *data, uint32_t version, uint32_t id)
    {
        auto *ref = static_cast<Ref *>(data);
        Impl *self = ref->impl;
        Output *o = self->find(ref->head);
        wl_resource *r =
            wl_resource_create(client, &kde_output_device_v2_interface, int(version), id);
        // The Ref is attached before the check for a missing head, because forgetBound will read
        // and delete it either way.
        wl_resource_set_implementation(r, nullptr, new Ref{self, ref->head, -1}, &forgetBound);
        if (!o)
            return;
        Bound b{o->id, r, {}};
        // Derived from the head's name, so the same head has the same uuid for every client and
        // every bind.
        kde_output_device_v2_send_uuid(r, ("uuid-" + o->head.name).c_str());
        if (version >= 2)
            kde_output_device_v2_send_name(r, o->head.name.c_str());
        for (size_t i = 0; i < o->head.modes.size(); ++i) {
            wl_resource *m = wl_resource_create(client, &kde_output_device_mode_v2_interface, 1, 0);
            wl_resource_set_implementation(m, nullptr, new Ref{self, o->id, int(i)}, &freeRef);
            kde_output_device_v2_send_mode(r, m);
            kde_output_device_mode_v2_send_size(m, o->head.modes[i].widthPx,
                                                o->head.modes[i].heightPx);
            kde_output_device_mode_v2_send_refresh(m, o->head.modes[i].refreshMilliHz);
            b.modes.push_back(m);
        }
        self->sendKdeState(r, b, o->head);
        // Added once its state has been sent; from here on broadcast() keeps this device up to
        // date.
        self->bound.push_back(std::move(b));
    }
    static void bindKdeManagement(wl_client *client, void *data, uint32_t version, uint32_t id)
    {
        wl_resource *r =
            wl_resource_create(client, &kde_output_management_v2_interface, int(version), id);
        static const struct kde_output_management_v2_interface impl {
            .create_configuration = &kdeCreateConfiguration
        };
        // Passes the Impl straight on as user data. No destroy callback is needed, as nothing is
        // allocated or remembered for this object.
        wl_resource_set_implementation(r, &impl, data, nullptr);
    }
    // Head names in output order, set by the constructor before the thread starts. Neither an
    // unplug nor a priority request changes it, and it is sent once, at bind.
    std::vector<std::string> order;
    static void bindKdeOrder(wl_client *client, void *data, uint32_t version, uint32_t id)
    {
        auto *self = static_cast<Impl *>(data);
        wl_resource *r =
            wl_resource_create(client, &kde_output_order_v1_interface, int(version), id);
        static const struct kde_output_order_v1_interface impl {
            .destroy = &destroyResource
        };
        wl_resource_set_implementation(r, &impl, self, nullptr);
        for (const std::string &name : self->order)
            kde_output_order_v1_send_output(r, name.c_str());
        kde_output_order_v1_send_done(r);
    }
    static void kdeCreateConfiguration(wl_client *client, wl_resource *management, uint32_t id)
    {
        auto *self = static_cast<Impl *>(wl_resource_get_user_data(management));
        wl_resource *r = wl_resource_create(client, &kde_output_configuration_v2_interface,
                                            wl_resource_get_version(management), id);
        static const struct kde_output_configuration_v2_interface impl {
            .enable = &kdeEnable, .mode = &kdeMode, .transform = &kdeTransform,
            .position = &kdePosition, .scale = &kdeScale, .apply = &kdeApply,
            .destroy = &destroyResource, .overscan = &kdeUnused, .set_vrr_policy = &kdeUnused,
            .set_rgb_range = &kdeUnused, .set_primary_output = &kdePrimary,
            .set_priority = &kdePriority
        };
        // This protocol carries no serial, so a KDE configuration cannot go stale in finish().
        wl_resource_set_implementation(r, &impl, new Shared(newPending(self)), &freePending);
    }
    // Fills in `p` even when it returns null, so the caller has the pending state in both cases. A
    // null return makes the callers ignore the request.
    static Output *kdeTarget(wl_resource *config, wl_resource *device, Pending *&p)
    {
        p = pendingOf(config);
        return p->impl->wantedFor(*p, refOf(device)->head);
    }
    static void kdeEnable(wl_client *, wl_resource *config, wl_resource *device, int32_t on)
    {
        Pending *p;
        if (Output *o = kdeTarget(config, device, p)) {
            p->lines.push_back(std::string(on ? "enable " : "disable ") + o->head.name);
            o->head.enabled = on != 0;
        }
    }
    static void kdeMode(wl_client *, wl_resource *config, wl_resource *device, wl_resource *mode)
    {
        Pending *p;
        if (Output *o = kdeTarget(config, device, p)) {
            const Ref *m = refOf(mode);
            // The mode object must belong to this device, since an index from another head's list
            // would name a different mode. A mismatch is recorded as "?" and leaves the pending
            // mode as it was.
            if (m->head != o->id || m->mode < 0 || size_t(m->mode) >= o->head.modes.size()) {
                p->lines.push_back("mode " + o->head.name + " ?");
                return;
            }
            p->lines.push_back("mode " + o->head.name + " " +
                               modeText(o->head.modes[size_t(m->mode)]));
            o->head.current = m->mode;
        }
    }
    static void kdeTransform(wl_client *, wl_resource *config, wl_resource *device, int32_t t)
    {
        Pending *p;
        if (Output *o = kdeTarget(config, device, p)) {
            p->lines.push_back("transform " + o->head.name + " " + std::to_string(t));
            o->head.transform = t;
        }
    }
    static void kdePosition(wl_client *, wl_resource *config, wl_resource *device, int32_t x,
                            int32_t y)
    {
        Pending *p;
        if (Output *o = kdeTarget(config, device, p)) {
            p->lines.push_back("position " + o->head.name + " " + std::to_string(x) + "," +
                               std::to_string(y));
            o->head.xPx = x;
            o->head.yPx = y;
        }
    }
    static void kdeScale(wl_client *, wl_resource *config, wl_resource *device, wl_fixed_t s)
    {
        Pending *p;
        if (Output *o = kdeTarget(config, device, p)) {
            p->lines.push_back("scale " + o->head.name + " " + std::to_string(s));
            o->head.scale = s;
        }
    }
    // Stands in for three requests that share this signature: overscan, VRR policy and RGB range.
    // They leave a trace in the record and change nothing.
    static void kdeUnused(wl_client *, wl_resource *config, wl_resource *, uint32_t)
    {
        pendingOf(config)->lines.push_back("other");
    }
    static void kdePriority(wl_client *, wl_resource *config, wl_resource *device, uint32_t n)
    {
        Pending *p;
        if (Output *o = kdeTarget(config, device, p))
            p->lines.push_back("priority " + o->head.name + " " + std::to_string(n));
    }
    static void kdePrimary(wl_client *, wl_resource *config, wl_resource *)
    {
        pendingOf(config)->lines.push_back("primary");
    }
    static void kdeApply(wl_client *, wl_resource *config)
    {
        pendingOf(config)->lines.push_back("apply");
        implOf(config)->finish(config, false);
    }

    // --- both ------------------------------------------------------------------------------
    // Answers a configuration that has been applied or tested.
    void finish(wl_resource *config, bool testOnly)
    {
        Pending *p = pendingOf(config);
        if (p->used) {
            wl_resource_post_error(config, ZWLR_OUTPUT_CONFIGURATION_V1_ERROR_ALREADY_USED,
                                   "used twice");
            return;
        }
        p->used = true;
        // Recorded before the checks below, so a configuration that is then rejected still shows
        // up in configurations().
        received.push_back(p->lines);
        if (api == Api::Wlroots) {
            // Each head present now must be named exactly once. With heads A and B, a
            // configuration that enables A alone counts 0 for B and ends the client's connection
            // with an error.
            for (const Output &o : outputs)
                if (std::count(p->named.begin(), p->named.end(), o.id) != 1) {
                    wl_resource_post_error(config,
                                           ZWLR_OUTPUT_CONFIGURATION_V1_ERROR_UNCONFIGURED_HEAD,
                                           "every head must be configured once");
                    return;
                }
        }
        Reply r = answer;
        // A stale serial overrides the scripted reply, even Silent: the client built its request
        // on a layout that has since changed.
        if (api == Api::Wlroots && p->serial != serial)
            r = Reply::Cancel;
        // Succeed and FailHalfway both change the heads, but FailHalfway is then reported as
        // failed. SucceedIgnored is the reverse: it reports success and changes nothing.
        const bool takes = !testOnly && (r == Reply::Succeed || r == Reply::FailHalfway);
        if (takes) {
            // Walks the outputs in force, so a head unplugged since the configuration was created
            // is not brought back. Copying the Head alone keeps the id and globals.
            for (Output &o : outputs)
                if (Output *w = wantedFor(*p, o.id))
                    o.head = w->head;
            // Goes out before the answer, so a client reading its events in order has the new
            // state by the time it learns the result.
            broadcast();
        }
        const bool ok = r == Reply::Succeed || r == Reply::SucceedIgnored;
        if (api == Api::Wlroots) {
            if (r == Reply::Silent)
                return;
            if (r == Reply::Cancel)
                zwlr_output_configuration_v1_send_cancelled(config);
            else if (ok)
                zwlr_output_configuration_v1_send_succeeded(config);
            else
                zwlr_output_configuration_v1_send_failed(config);
        } else if (r != Reply::Silent && r != Reply::Cancel) {
            if (ok)
                kde_output_configuration_v2_send_applied(config);
            else
                kde_output_configuration_v2_send_failed(config);
        }
    }

    // Sends every client the state in force.
    void broadcast()
    {
        for (Bound &b : bound) {
            const Output *o = find(b.head);
            // Objects of an unplugged head stay listed until their client goes away; they are
            // skipped here.
            if (!o)
                continue;
            if (api == Api::Wlroots)
                sendWlrHeadState(b.resource, b, o->head);
            else
                sendKdeState(b.resource, b, o->head);
        }
        for (Bound &b : wlOutputs)
            if (const Output *o = find(b.head))
                sendWlOutput(b.resource, o->head);
        // Raised before the done events so that they carry the new value. From this point
        // configurations created with the old serial are stale.
        ++serial;
        for (wl_resource *m : managers)
            zwlr_output_manager_v1_send_done(m, serial);
    }

    void addGlobals(Output &o)
    {
        // Both globals share this Ref and may be bound at any time, so it is owned by `refs` and
        // kept until the Impl goes, even past an unplug. Being held by pointer, it does not move
        // when the vector grows. The output's id must be set before this call.
        auto *ref = new Ref{this, o.id, -1};
        refs.emplace_back(ref);
        o.output = wl_global_create(display, &wl_output_interface, 4, ref, &bindWlOutput);
        if (api == Api::Kde)
            o.device =
                wl_global_create(display, &kde_output_device_v2_interface, 2, ref, &bindKdeDevice);
    }
    std::vector<std::unique_ptr<Ref>> refs;

    void remove(const std::string &headName)
    {
        Output *o = find(headName);
        if (!o)
            return;
        // Copied out because `o` is left dangling once the output is erased below.
        const uint64_t id = o->id;
        if (o->output)
            wl_global_destroy(o->output);
        if (o->device)
            wl_global_destroy(o->device);
        if (api == Api::Wlroots) {
            for (Bound &b : bound)
                if (b.head == id) {
                    // The modes are finished before the head they belong to. KDE clients get no
                    // such event and learn of the loss from the withdrawn globals.
                    for (wl_resource *m : b.modes)
                        zwlr_output_mode_v1_send_finished(m);
                    zwlr_output_head_v1_send_finished(b.resource);
                }
        }
        outputs.remove_if([id](const Output &out) { return out.id == id; });
        // The head is no longer found, so nothing is sent for it; what wlroots clients get from
        // this is the done event with a new serial that completes the removal.
        broadcast();
    }
};

FakeCompositor::FakeCompositor(Api api, std::vector<Head> heads, std::vector<std::string> order)
    : m_impl(std::make_unique<Impl>())
{
    Impl &s = *m_impl;
    s.api = api;
    char dir[] = "/tmp/hl-fake-rt.XXXXXX"; // mkdtemp makes it 0700, as a runtime directory is
    // Any early return from here leaves `running` false, which is how started() reports the
    // failure. The destructor copes with whatever part was set up.
    if (!mkdtemp(dir))
        return;
    s.dir = dir;
    s.name = "hl-fake-" + std::to_string(getpid());
    s.display = wl_display_create();
    s.loop = wl_display_get_event_loop(s.display);
    const std::string path = s.dir + "/" + s.name;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    // The address was zeroed and one byte is held back, so the path stays terminated even if it is
    // cut short.
    std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0 ||
        ::listen(fd, 16) != 0 || wl_display_add_socket_fd(s.display, fd) != 0) {
        if (fd >= 0)
            ::close(fd);
        return;
    }
    // The names must be collected before the loop below moves the heads away.
    if (order.empty())
        for (const Head &h : heads)
            order.push_back(h.name);
    s.order = order;
    for (Head &h : heads) {
        // The list keeps its elements in place, so this reference stays good while further heads
        // are added.
        Impl::Output &o = s.outputs.emplace_back();
        o.id = s.nextId++;
        o.head = std::move(h);
        s.addGlobals(o);
    }
    if (api == Api::Wlroots)
        wl_global_create(s.display, &zwlr_output_manager_v1_interface, 2, &s,
                         &Impl::bindWlrManager);
    else {
        wl_global_create(s.display, &kde_output_management_v2_interface, 3, &s,
                         &Impl::bindKdeManagement);
        wl_global_create(s.display, &kde_output_order_v1_interface, 1, &s, &Impl::bindKdeOrder);
    }
    // Non-blocking, so a read with nothing pending returns at once and cannot hang the event loop.
    s.wake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    s.wakeSource = wl_event_loop_add_fd(s.loop, s.wake, WL_EVENT_READABLE, &Impl::woken, &s);
    s.running = true;
    // Started last: everything above ran on the caller's thread without the lock, which is sound
    // only while no other thread exists.
    s.thread = std::thread([&s] {
        while (true) {
            {
                // The lock is released before dispatching, because woken() and the queued work
                // need it.
                std::lock_guard<std::mutex> g(s.lock);
                if (!s.running)
                    break;
            }
            // libwayland buffers outgoing events. Flushing before the blocking dispatch sends what
            // the previous round produced, including broadcasts made by queued work.
            wl_display_flush_clients(s.display);
            wl_event_loop_dispatch(s.loop, -1);
        }
    });
}

FakeCompositor::~FakeCompositor()
{
    // Joins the thread first, so the rest can take the server apart without a lock. It returns at
    // once if the server was already stopped or did not start.
    stop();
    Impl &s = *m_impl;
    // The source belongs to the display's event loop, so it has to go before the display, and
    // before its descriptor is closed.
    if (s.wakeSource)
        wl_event_source_remove(s.wakeSource);
    if (s.display)
        wl_display_destroy(s.display);
    if (s.wake >= 0)
        ::close(s.wake);
    if (!s.dir.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(s.dir, ignored);
    }
}

bool FakeCompositor::started() const
{
    return m_impl->running;
}

std::string FakeCompositor::socketPath() const
{
    return m_impl->dir + "/" + m_impl->name;
}

const std::string &FakeCompositor::runtimeDir() const
{
    return m_impl->dir;
}

std::string FakeCompositor::socketName() const
{
    return m_impl->name;
}

void FakeCompositor::reply(Reply reply)
{
    m_impl->run([this, reply] { m_impl->answer = reply; });
}

std::vector<std::vector<std::string>> FakeCompositor::configurations()
{
    // Stays empty if the server has been stopped, as run() then drops the request; read the record
    // before calling stop().
    std::vector<std::vector<std::string>> copy;
    m_impl->run([&] { copy = m_impl->received; });
    return copy;
}

std::vector<Head> FakeCompositor::heads()
{
    std::vector<Head> copy;
    m_impl->run([&] {
        for (const Impl::Output &o : m_impl->outputs)
            copy.push_back(o.head);
    });
    return copy;
}

void FakeCompositor::setMode(const std::string &head, int modeIndex)
{
    m_impl->run([&] {
        if (Impl::Output *o = m_impl->find(head)) {
            // The index is not checked. One outside the mode list leaves the head enabled with no
            // current mode reported, since the senders test the range.
            o->head.current = modeIndex;
            o->head.custom.reset();
            // Also raises the serial, so a wlroots configuration begun before this change will be
            // cancelled.
            m_impl->broadcast();
        }
    });
}

void FakeCompositor::unplug(const std::string &head)
{
    // An unknown name does nothing and sends no events.
    m_impl->run([&] { m_impl->remove(head); });
}

void FakeCompositor::freeze()
{
    Impl &s = *m_impl;
    std::lock_guard<std::mutex> g(s.lock);
    if (!s.running)
        return;
    s.frozen = true;
    // Parks the compositor's thread inside a queued item: connections stay open but go unanswered
    // until thaw() or stop(). This call does not wait for the freeze to take hold, though work
    // queued after it, such as a heads() call, blocks until the thread is released.
    s.queue.push_back([&s] {
        std::unique_lock<std::mutex> hold(s.lock);
        s.changed.wait(hold, [&s] { return !s.frozen || !s.running; });
    });
    const uint64_t one = 1;
    (void)!::write(s.wake, &one, sizeof one);
}

void FakeCompositor::thaw()
{
    std::lock_guard<std::mutex> g(m_impl->lock);
    m_impl->frozen = false;
    // Wakes the parked thread, which then goes on to the work and requests that piled up.
    m_impl->changed.notify_all();
}

void FakeCompositor::stop()
{
    Impl &s = *m_impl;
    {
        std::lock_guard<std::mutex> g(s.lock);
        if (!s.running)
            return;
        s.running = false;
        // Releases a frozen thread and callers waiting in run(), both of which test `running`.
        s.changed.notify_all();
    }
    // Needed when the thread is blocked in its dispatch, where the condition variable cannot reach
    // it. The lock is already released here, since the thread must take it to see the flag before
    // it can be joined.
    const uint64_t one = 1;
    (void)!::write(s.wake, &one, sizeof one);
    s.thread.join();
    // Every client sees its connection end.
    wl_display_destroy_clients(s.display);
}

} // namespace wlfake

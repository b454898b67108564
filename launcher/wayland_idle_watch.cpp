/*
 * Turns the compositor's idle and resumed events into the polled state of an idle watch. Open()
 * connects, collects the globals in one round trip and keeps a single notifier; setTimeout() then
 * makes a notification on it. Events reach told() only while the queue is being dispatched, which
 * after Open() happens in takeActivation(), so the caller has to keep calling that for on() to
 * stay current. Once lost_ is set it stays set, and the watch reports neither activation nor
 * idleness.
 */
#include "launcher/wayland_idle_watch.h"

#include <poll.h>
#include <wayland-client.h>

#include <cerrno>
#include <cstring>

#include <ext-idle-notify-v1-client-protocol.h>
#include <kde-idle-client-protocol.h>

namespace dwdesk {

namespace {

// A protocol object, destroyed with the call its protocol names.
template <typename T>
struct Proxy {
    T* object = nullptr;
    void (*destroy)(T*) = nullptr;
    Proxy() = default;
    Proxy(const Proxy&) = delete;
    Proxy& operator=(const Proxy&) = delete;
    ~Proxy() { reset(); }
    // The old object is destroyed before the next is stored, yet the caller's argument has made
    // the next one by then. Where the old must be gone first, it needs a reset() of its own
    // beforehand, as setTimeout() does through dropNotification().
    void reset(T* next = nullptr, void (*destroyer)(T*) = nullptr) {
        if (object && destroy) destroy(object);
        object = next;
        destroy = destroyer;
    }
    explicit operator bool() const { return object != nullptr; }
};

// `data` is the `this` that setTimeout() gives to add_listener; the cast holds for listeners added
// with that pointer.
void TellIdle(void* data) { static_cast<WaylandIdleWatch*>(data)->told(true); }
void TellResumed(void* data) { static_cast<WaylandIdleWatch*>(data)->told(false); }

void ExtIdled(void* data, ext_idle_notification_v1*) { TellIdle(data); }
void ExtResumed(void* data, ext_idle_notification_v1*) { TellResumed(data); }
const ext_idle_notification_v1_listener kExtListener = {ExtIdled, ExtResumed};

void KdeIdle(void* data, org_kde_kwin_idle_timeout*) { TellIdle(data); }
void KdeResumed(void* data, org_kde_kwin_idle_timeout*) { TellResumed(data); }
const org_kde_kwin_idle_timeout_listener kKdeListener = {KdeIdle, KdeResumed};

}  // namespace

// Members are destroyed in reverse order: the notifications first, then the notifiers, the seat
// and the registry. A new member belongs below the objects it is made from.
struct WaylandIdleWatch::Globals {
    Proxy<wl_registry> registry;
    Proxy<wl_seat> seat;
    Proxy<ext_idle_notifier_v1> ext;
    Proxy<org_kde_kwin_idle> kde;
    Proxy<ext_idle_notification_v1> extNotification;
    Proxy<org_kde_kwin_idle_timeout> kdeTimeout;
};

namespace {

// Called for each global the compositor announces. The first of an interface is bound and further
// ones are passed over, so with several seats only the first one announced is watched.
void Global(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t) {
    auto& globals = *static_cast<WaylandIdleWatch::Globals*>(data);
    // Version 1 of each: later versions add nothing dwdesk uses (ext's version 2 adds a
    // notification that ignores inhibitors, which is just what dwdesk must not use).
    if (std::strcmp(interface, wl_seat_interface.name) == 0 && !globals.seat) {
        globals.seat.reset(static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1)),
                           wl_seat_destroy);
    } else if (std::strcmp(interface, ext_idle_notifier_v1_interface.name) == 0 && !globals.ext) {
        globals.ext.reset(
            static_cast<ext_idle_notifier_v1*>(wl_registry_bind(registry, name, &ext_idle_notifier_v1_interface, 1)),
            ext_idle_notifier_v1_destroy);
    } else if (std::strcmp(interface, org_kde_kwin_idle_interface.name) == 0 && !globals.kde) {
        globals.kde.reset(
            static_cast<org_kde_kwin_idle*>(wl_registry_bind(registry, name, &org_kde_kwin_idle_interface, 1)),
            org_kde_kwin_idle_destroy);
    }
}
// libwayland calls through the listener's table, so this slot needs a function even though
// removals are not acted on.
void GlobalRemove(void*, wl_registry*, uint32_t) {}
const wl_registry_listener kRegistryListener = {Global, GlobalRemove};

}  // namespace

std::unique_ptr<WaylandIdleWatch> WaylandIdleWatch::Open(bool& connected, std::string& why) {
    std::unique_ptr<WaylandIdleWatch> watch(new WaylandIdleWatch);
    watch->display_ = wl_display_connect(nullptr);
    connected = watch->display_ != nullptr;
    if (!connected) {
        why = "no Wayland compositor answers at WAYLAND_DISPLAY";
        return nullptr;
    }
    // On the heap, the globals keep their address for as long as the registry's listener may use
    // it.
    watch->globals_ = std::make_unique<Globals>();
    Globals& globals = *watch->globals_;
    globals.registry.reset(wl_display_get_registry(watch->display_), wl_registry_destroy);
    wl_registry_add_listener(globals.registry.object, &kRegistryListener, &globals);
    // The compositor announces its existing globals before it answers the round trip, so a member
    // still empty afterwards means that it was not offered.
    if (wl_display_roundtrip(watch->display_) < 0) {
        why = "the Wayland compositor ended the connection";
        return nullptr;
    }
    if (!globals.ext && !globals.kde) {
        why = "the Wayland compositor offers no idle notifier (neither ext_idle_notifier_v1 nor org_kde_kwin_idle)";
        return nullptr;
    }
    if (!globals.seat) {
        why = "the Wayland compositor has no seat";
        return nullptr;
    }
    // The other notifier is not needed.
    if (globals.ext) globals.kde.reset();
    return watch;
}

// The proxies belong to the connection and must go before wl_display_disconnect. The flush between
// the two sends their destroy requests while there is still a connection to send them on. After a
// failed Open() either pointer may be null.
WaylandIdleWatch::~WaylandIdleWatch() {
    if (globals_) {
        dropNotification();
        globals_.reset();
    }
    if (display_) {
        if (!lost_) wl_display_flush(display_);
        wl_display_disconnect(display_);
    }
}

std::string WaylandIdleWatch::source() const {
    return globals_ && globals_->ext ? "the Wayland compositor's ext_idle_notifier_v1"
                                     : "the Wayland compositor's org_kde_kwin_idle";
}

int WaylandIdleWatch::fd() const { return display_ ? wl_display_get_fd(display_) : -1; }

void WaylandIdleWatch::dropNotification() {
    globals_->extNotification.reset();
    globals_->kdeTimeout.reset();
    idle_ = false;
}

void WaylandIdleWatch::setTimeout(int timeoutSeconds) {
    // A new notification counts from its making; the old one's state goes with it.
    dropNotification();
    // With a timeout of 0 or less no notification exists, so no idle event can come.
    if (timeoutSeconds > 0 && !lost_) {
        // Both protocols count in milliseconds: 300 seconds become 300000. They take the seat and
        // the time in opposite order.
        const uint32_t ms = static_cast<uint32_t>(timeoutSeconds) * 1000u;
        Globals& globals = *globals_;
        if (globals.ext) {
            globals.extNotification.reset(
                ext_idle_notifier_v1_get_idle_notification(globals.ext.object, ms, globals.seat.object),
                ext_idle_notification_v1_destroy);
            ext_idle_notification_v1_add_listener(globals.extNotification.object, &kExtListener, this);
        } else {
            globals.kdeTimeout.reset(org_kde_kwin_idle_get_idle_timeout(globals.kde.object, globals.seat.object, ms),
                                     org_kde_kwin_idle_timeout_release);
            org_kde_kwin_idle_timeout_add_listener(globals.kdeTimeout.object, &kKdeListener, this);
        }
    }
    // Requests wait in the client's buffer until flushed; without this the compositor would not
    // start counting until some later call.
    flush();
}

void WaylandIdleWatch::flush() {
    if (lost_) return;
    // A full socket (EAGAIN) is written when the compositor reads; anything else is its end.
    if (wl_display_flush(display_) < 0 && errno != EAGAIN) lost_ = true;
}

// Only the step from active to idle counts as an activation. A resume does not take it back: when
// both events arrive in one batch, takeActivation() returns true while on() is already false.
void WaylandIdleWatch::told(bool idle) {
    if (idle && !idle_) activated_ = true;
    idle_ = idle;
}

bool WaylandIdleWatch::takeActivation() {
    if (lost_) return false;
    // Reads only what has arrived: the caller polls the descriptor.
    while (wl_display_prepare_read(display_) != 0) {
        // wl_display_prepare_read refuses while events are still queued, so they are dispatched
        // until the queue is empty.
        if (wl_display_dispatch_pending(display_) < 0) {
            lost_ = true;
            return false;
        }
    }
    flush();
    pollfd ready{wl_display_get_fd(display_), POLLIN, 0};
    // The zero timeout keeps this from blocking. A hang-up makes poll return too, and the read
    // then finds the end of the connection. A successful prepare_read must be followed by either a
    // read or a cancel, hence the two branches.
    if (::poll(&ready, 1, 0) > 0) {
        if (wl_display_read_events(display_) < 0) {
            lost_ = true;
            return false;
        }
    } else {
        wl_display_cancel_read(display_);
    }
    // Reading only queues the events; the listeners, and with them told(), run here.
    if (wl_display_dispatch_pending(display_) < 0) lost_ = true;
    if (wl_display_get_error(display_) != 0) lost_ = true;
    // Cleared on being taken, so that one idle period is reported once.
    const bool activated = activated_;
    activated_ = false;
    return activated && !lost_;
}

// Answers from the last events dispatched and does not ask the compositor.
bool WaylandIdleWatch::on() { return idle_ && !lost_; }

bool WaylandIdleWatch::lost(std::string& why) const {
    if (lost_) why = "the Wayland compositor went away";
    return lost_;
}

}  // namespace dwdesk

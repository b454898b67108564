// Where dwdesk learns that the session is idle: the session's own idle count, told as events
// (never polled). Each source counts idle as its server does, so an idle inhibitor that a video
// player holds keeps it from ever saying "idle":
// - on Wayland, the compositor's ext_idle_notifier_v1, else its org_kde_kwin_idle;
// - on GNOME (whose compositor offers neither), its idle monitor, org.gnome.Mutter.IdleMonitor
//   on the session bus;
// - on X, the MIT screen-saver extension of the X server.
#pragma once

#include <memory>
#include <string>

namespace dwdesk {

class IdleWatch {
public:
    virtual ~IdleWatch() = default;
    IdleWatch(const IdleWatch&) = delete;
    IdleWatch& operator=(const IdleWatch&) = delete;

    // What the idle time comes from, in words ("the Wayland compositor's org_kde_kwin_idle").
    virtual std::string source() const = 0;
    // The descriptor to poll for reading; takeActivation reads it.
    virtual int fd() const = 0;
    // Says "idle" after `timeoutSeconds` without input; 0 turns the notices off.
    virtual void setTimeout(int timeoutSeconds) = 0;
    // Whether another program holds the idle count off in a way dwdesk must look at again
    // (the X server's timeout turned off); the other sources never need that.
    virtual bool heldElsewhere() { return false; }
    // Reads what arrived without blocking; true when the session became idle since the last
    // call.
    virtual bool takeActivation() = 0;
    // Whether the session is idle now: it became idle, and no input came since.
    virtual bool on() = 0;
    // Whether the session's server went away (the compositor, or the idle monitor's owner);
    // then the reason is in `why`.
    virtual bool lost(std::string& why) const = 0;
    // Gives back what dwdesk changed in the server (also done by the destructor).
    virtual void restore() {}

protected:
    IdleWatch() = default;
};

// The idle source of the session dwdesk runs in: with WAYLAND_DISPLAY set the compositor's
// idle notifier, else GNOME's idle monitor; otherwise (DISPLAY) the X server. Null, with what is
// missing in `error`, when none can be had.
std::unique_ptr<IdleWatch> OpenIdleWatch(std::string& error);

}  // namespace dwdesk

// The Wayland compositor's idle count: ext_idle_notifier_v1 where the compositor offers it,
// else org_kde_kwin_idle. Both tell "idle" once the seat has had no input for the timeout, and
// "resumed" at the next input; both leave out the time an idle inhibitor is held (a video
// player's), as the compositor counts it.
#pragma once

#include <memory>
#include <string>

#include "launcher/idle_watch.h"

struct wl_display;

namespace dwdesk {

class WaylandIdleWatch : public IdleWatch {
public:
    // The compositor of WAYLAND_DISPLAY, when it answers and offers either notifier; null,
    // with the reason in `why`, when not. `connected` says whether a compositor answered at all.
    static std::unique_ptr<WaylandIdleWatch> Open(bool& connected, std::string& why);
    ~WaylandIdleWatch() override;

    std::string source() const override;
    int fd() const override;
    void setTimeout(int timeoutSeconds) override;
    bool takeActivation() override;
    bool on() override;
    bool lost(std::string& why) const override;

    // What the protocol objects' listeners call.
    void told(bool idle);
    // The compositor's objects (the registry's listener fills them in).
    struct Globals;

private:
    WaylandIdleWatch() = default;
    void dropNotification();
    void flush();

    wl_display* display_ = nullptr;
    std::unique_ptr<Globals> globals_;
    bool idle_ = false;
    bool activated_ = false;
    bool lost_ = false;
};

}  // namespace dwdesk

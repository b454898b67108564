#include "launcher/idle_watch.h"

#include <cstdlib>

#include "launcher/gnome_idle_watch.h"
#include "launcher/wayland_idle_watch.h"
#include "launcher/x_idle_watch.h"

namespace dwdesk {

namespace {

bool IsSet(const char* name) {
    const char* value = std::getenv(name);
    return value && *value;
}

}  // namespace

std::unique_ptr<IdleWatch> OpenIdleWatch(std::string& error) {
    // A Wayland session: its compositor counts the idle time, also for its X clients; the X
    // server of XWayland (DISPLAY, set too) sees only those and has no screen-saver extension.
    if (IsSet("WAYLAND_DISPLAY")) {
        bool connected = false;
        std::string waylandWhy;
        if (auto watch = WaylandIdleWatch::Open(connected, waylandWhy)) return watch;
        std::string gnomeWhy;
        if (auto watch = GnomeIdleWatch::Open(gnomeWhy)) return watch;
        error = "no idle time to watch: " + waylandWhy + "; " + gnomeWhy;
        return nullptr;
    }
    if (!IsSet("DISPLAY")) {
        error = "no session to watch: neither WAYLAND_DISPLAY nor DISPLAY is set";
        return nullptr;
    }
    auto watch = std::make_unique<XIdleWatch>();
    if (!watch->open(error)) return nullptr;
    return watch;
}

}  // namespace dwdesk

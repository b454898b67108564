#include "launcher/gnome_idle_watch.h"

#include <systemd/sd-bus.h>

#include <cerrno>
#include <cstring>

namespace dwdesk {

namespace {

constexpr const char* kName = "org.gnome.Mutter.IdleMonitor";
constexpr const char* kPath = "/org/gnome/Mutter/IdleMonitor/Core";
constexpr const char* kInterface = "org.gnome.Mutter.IdleMonitor";
// Only the monitor's name's changes of owner, not every name's.
constexpr const char* kOwnerRule =
    "type='signal',sender='org.freedesktop.DBus',path='/org/freedesktop/DBus',interface='org.freedesktop.DBus',"
    "member='NameOwnerChanged',arg0='org.gnome.Mutter.IdleMonitor'";

int OnFired(sd_bus_message* message, void* data, sd_bus_error*) {
    uint32_t watch = 0;
    if (sd_bus_message_read(message, "u", &watch) >= 0) static_cast<GnomeIdleWatch*>(data)->fired(watch);
    return 0;
}

int OnOwner(sd_bus_message* message, void* data, sd_bus_error*) {
    const char* name = nullptr;
    const char* oldOwner = nullptr;
    const char* newOwner = nullptr;
    if (sd_bus_message_read(message, "sss", &name, &oldOwner, &newOwner) >= 0 && name && std::strcmp(name, kName) == 0)
        static_cast<GnomeIdleWatch*>(data)->ownerChanged();
    return 0;
}

// A call's error in words.
std::string Why(const sd_bus_error& error, int result) {
    if (error.message) return error.message;
    return std::strerror(-result);
}

}  // namespace

std::unique_ptr<GnomeIdleWatch> GnomeIdleWatch::Open(std::string& why) {
    std::unique_ptr<GnomeIdleWatch> watch(new GnomeIdleWatch);
    if (int r = sd_bus_open_user(&watch->bus_); r < 0) {
        watch->bus_ = nullptr;
        why = std::string("the session bus cannot be reached (") + std::strerror(-r) + ")";
        return nullptr;
    }
    // The matches come first, so that the monitor's leaving right after the look is not missed.
    // The watches' notices are sent to this connection only; the match takes them from the
    // monitor's object, whoever its owner.
    if (sd_bus_match_signal(watch->bus_, &watch->firedSlot_, nullptr, kPath, kInterface, "WatchFired", OnFired,
                            watch.get()) < 0 ||
        sd_bus_add_match(watch->bus_, &watch->ownerSlot_, kOwnerRule, OnOwner, watch.get()) < 0) {
        why = "the session bus refused dwdesk's signal matches";
        return nullptr;
    }
    sd_bus_error error = SD_BUS_ERROR_NULL;
    sd_bus_message* reply = nullptr;
    int has = 0;
    const int r = sd_bus_call_method(watch->bus_, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                     "org.freedesktop.DBus", "NameHasOwner", &error, &reply, "s", kName);
    if (r < 0 || sd_bus_message_read(reply, "b", &has) < 0 || !has) {
        why = r < 0 ? "the session bus does not answer: " + Why(error, r)
                    : std::string("GNOME's idle monitor (") + kName + ") is not on the session bus";
        sd_bus_error_free(&error);
        sd_bus_message_unref(reply);
        return nullptr;
    }
    sd_bus_message_unref(reply);
    return watch;
}

GnomeIdleWatch::~GnomeIdleWatch() {
    if (!bus_) return;
    if (!lost_) {
        removeWatch(idleWatch_);
        removeWatch(activeWatch_);
    }
    sd_bus_slot_unref(firedSlot_);
    sd_bus_slot_unref(ownerSlot_);
    sd_bus_flush_close_unref(bus_);
}

int GnomeIdleWatch::fd() const { return bus_ ? sd_bus_get_fd(bus_) : -1; }

uint32_t GnomeIdleWatch::addWatch(const char* method, uint64_t intervalMs) {
    sd_bus_error error = SD_BUS_ERROR_NULL;
    sd_bus_message* reply = nullptr;
    const int r = std::strcmp(method, "AddIdleWatch") == 0
                      ? sd_bus_call_method(bus_, kName, kPath, kInterface, method, &error, &reply, "t", intervalMs)
                      : sd_bus_call_method(bus_, kName, kPath, kInterface, method, &error, &reply, "");
    uint32_t watch = 0;
    if (r < 0 || sd_bus_message_read(reply, "u", &watch) < 0) {
        if (r == -ECONNRESET || r == -ENOTCONN) {
            lost_ = true;
            lostWhy_ = "the session bus went away";
        } else if (!lost_) {
            lostWhy_ = std::string("GNOME's idle monitor refused ") + method + ": " + Why(error, r);
            lost_ = true;
        }
        watch = 0;
    }
    sd_bus_error_free(&error);
    sd_bus_message_unref(reply);
    return watch;
}

uint64_t GnomeIdleWatch::idleTimeMs() {
    sd_bus_message* reply = nullptr;
    uint64_t ms = UINT64_MAX;
    if (sd_bus_call_method(bus_, kName, kPath, kInterface, "GetIdletime", nullptr, &reply, "") < 0 ||
        sd_bus_message_read(reply, "t", &ms) < 0)
        ms = UINT64_MAX;
    sd_bus_message_unref(reply);
    return ms;
}

void GnomeIdleWatch::removeWatch(uint32_t& watch) {
    if (watch == 0) return;
    sd_bus_call_method(bus_, kName, kPath, kInterface, "RemoveWatch", nullptr, nullptr, "u", watch);
    watch = 0;
}

void GnomeIdleWatch::setTimeout(int timeoutSeconds) {
    if (lost_) return;
    removeWatch(idleWatch_);
    removeWatch(activeWatch_);
    idle_ = false;
    intervalMs_ = static_cast<uint64_t>(timeoutSeconds) * 1000u;
    if (timeoutSeconds > 0) idleWatch_ = addWatch("AddIdleWatch", intervalMs_);
}

void GnomeIdleWatch::fired(uint32_t watch) {
    if (watch == 0) return;
    if (watch == idleWatch_) {
        if (!idle_) activated_ = true;
        idle_ = true;
        // The monitor says the first input after the idle time through a watch of its own,
        // which it removes once it has fired.
        if (activeWatch_ == 0) {
            activeWatch_ = addWatch("AddUserActiveWatch", 0);
            // Input between the idle notice and the new watch would not fire it: an idle time
            // well short of the interval says that some came.
            if (activeWatch_ != 0 && idleTimeMs() < intervalMs_ / 2) idle_ = false;
        }
    } else if (watch == activeWatch_) {
        activeWatch_ = 0;
        idle_ = false;
    }
}

void GnomeIdleWatch::ownerChanged() {
    // Its watches went with the old owner: a monitor that left (its compositor ended) or came
    // anew is the end of the session dwdesk watched.
    lost_ = true;
    lostWhy_ = "GNOME's idle monitor left the session bus";
}

bool GnomeIdleWatch::takeActivation() {
    if (!bus_ || lost_) return false;
    for (;;) {
        const int r = sd_bus_process(bus_, nullptr);
        if (r < 0) {
            lost_ = true;
            lostWhy_ = "the session bus went away";
            break;
        }
        if (r == 0) break;
    }
    const bool activated = activated_;
    activated_ = false;
    return activated && !lost_;
}

bool GnomeIdleWatch::lost(std::string& why) const {
    if (lost_) why = lostWhy_;
    return lost_;
}

}  // namespace dwdesk

// GNOME's idle monitor (org.gnome.Mutter.IdleMonitor on the session bus), for a GNOME session,
// whose compositor offers no Wayland idle notifier. An idle watch says when the idle time
// reaches the timeout, a user-active watch when input comes after it; GNOME leaves out the time
// an idle inhibitor is held, as its compositor counts it. The watches' notices are signals sent
// to dwdesk's connection only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "launcher/idle_watch.h"

typedef struct sd_bus sd_bus;
typedef struct sd_bus_message sd_bus_message;
typedef struct sd_bus_slot sd_bus_slot;

namespace dwdesk {

class GnomeIdleWatch : public IdleWatch {
public:
    // The session bus's idle monitor, when the bus answers and the monitor is on it; null,
    // with what is missing in `why`, when not.
    static std::unique_ptr<GnomeIdleWatch> Open(std::string& why);
    ~GnomeIdleWatch() override;

    std::string source() const override { return "GNOME's idle monitor (org.gnome.Mutter.IdleMonitor)"; }
    int fd() const override;
    void setTimeout(int timeoutSeconds) override;
    bool takeActivation() override;
    bool on() override { return idle_ && !lost_; }
    bool lost(std::string& why) const override;

    // What the signal matches call.
    void fired(uint32_t watch);
    void ownerChanged();

private:
    GnomeIdleWatch() = default;
    // A watch's id from `method` (AddIdleWatch with the interval, or AddUserActiveWatch), 0
    // when the call fails.
    uint32_t addWatch(const char* method, uint64_t intervalMs);
    void removeWatch(uint32_t& watch);
    // The monitor's idle time now, in ms (the largest value when it does not answer).
    uint64_t idleTimeMs();

    sd_bus* bus_ = nullptr;
    sd_bus_slot* firedSlot_ = nullptr;
    sd_bus_slot* ownerSlot_ = nullptr;
    uint32_t idleWatch_ = 0;
    uint32_t activeWatch_ = 0;
    uint64_t intervalMs_ = 0;
    bool idle_ = false;
    bool activated_ = false;
    bool lost_ = false;
    std::string lostWhy_;
};

}  // namespace dwdesk

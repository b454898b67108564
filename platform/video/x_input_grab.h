// Holding the X keyboard and pointer for one window, on the connection that owns the window,
// so that no other X client gets a key or a pointer event while it is held.
#pragma once

#include <cstdint>
#include <string>

typedef struct _XDisplay Display;

namespace dw::video {

class XInputGrab {
public:
    XInputGrab(Display* display, unsigned long window) : display_(display), window_(window) {}
    ~XInputGrab();
    XInputGrab(const XInputGrab&) = delete;
    XInputGrab& operator=(const XInputGrab&) = delete;

    // From now on: takes the keyboard and the pointer (nowMs is a monotonic clock).
    void start(uint64_t nowMs);
    // Grabs again what is not held. Asking for a grab already held costs one round trip and
    // changes nothing, so this also finds a grab lost silently (the window unmapped, ...).
    // Runs at most every kRetryMs unless `now` is true (focus was just taken from us).
    void maintain(uint64_t nowMs, bool now);

    bool started() const { return started_; }
    bool keyboardHeld() const { return keyboardHeld_; }
    bool pointerHeld() const { return pointerHeld_; }
    // How long the keyboard has been wanted and not held; 0 while it is held.
    uint64_t keyboardUnheldMs(uint64_t nowMs) const;
    // Why the last keyboard grab failed, in words.
    std::string keyboardFailure() const;

    static constexpr uint64_t kRetryMs = 100;

private:
    Display* display_;
    unsigned long window_;
    bool started_ = false;
    bool keyboardHeld_ = false;
    bool pointerHeld_ = false;
    int keyboardStatus_ = 0;
    uint64_t lastTryMs_ = 0;
    uint64_t unheldSinceMs_ = 0;
};

}  // namespace dw::video

/*
 * Takes the keyboard and pointer grabs for one window and renews them. start forces the first try
 * through maintain; after that the owner must keep calling maintain, as no timer runs here. Each
 * try stores its outcome, which the query methods read without asking the server. Times are
 * subtracted unsigned, so all calls need the same clock.
 */
#include "platform/video/x_input_grab.h"

#include <X11/Xlib.h>

namespace dw::video {

namespace {

constexpr unsigned int kPointerEvents = ButtonPressMask | ButtonReleaseMask | PointerMotionMask;

}  // namespace

XInputGrab::~XInputGrab() {
    if (!started_) return;
    if (keyboardHeld_) XUngrabKeyboard(display_, CurrentTime);
    if (pointerHeld_) XUngrabPointer(display_, CurrentTime);
    // The ungrabs only wait in Xlib's buffer until flushed; the display must still be open here.
    XFlush(display_);
}

void XInputGrab::start(uint64_t nowMs) {
    if (started_) return;
    started_ = true;
    unheldSinceMs_ = nowMs;
    // Forced, because lastTryMs_ is still 0 and a clock below 100 would skip this try.
    maintain(nowMs, true);
}

void XInputGrab::maintain(uint64_t nowMs, bool now) {
    if (!started_) return;
    if (!now && nowMs - lastTryMs_ < kRetryMs) return;
    lastTryMs_ = nowMs;
    // Events keep going to the window as before (owner_events), so the program sees its own
    // input unchanged; everyone else sees none.
    keyboardStatus_ = XGrabKeyboard(display_, window_, True, GrabModeAsync, GrabModeAsync, CurrentTime);
    const bool keyboard = keyboardStatus_ == GrabSuccess;
    // Only the change from held to unheld restarts the count: lost at 5000 and still refused at
    // 5300 reads as 300.
    if (!keyboard && keyboardHeld_) unheldSinceMs_ = nowMs;  // lost since the last look
    keyboardHeld_ = keyboard;
    pointerHeld_ = XGrabPointer(display_, window_, True, kPointerEvents, GrabModeAsync, GrabModeAsync, None, None,
                                CurrentTime) == GrabSuccess;
}

uint64_t XInputGrab::keyboardUnheldMs(uint64_t nowMs) const {
    if (!started_ || keyboardHeld_) return 0;
    return nowMs - unheldSinceMs_;
}

std::string XInputGrab::keyboardFailure() const {
    switch (keyboardStatus_) {
    case GrabSuccess: return "the keyboard is held";
    case AlreadyGrabbed: return "another X client holds the keyboard";
    case GrabNotViewable: return "the saver's window is not on the screen";
    case GrabFrozen: return "another X client has frozen the keyboard";
    case GrabInvalidTime: return "the X server refused the grab's time";
    default: return "the X server refused the keyboard grab";
    }
}

}  // namespace dw::video

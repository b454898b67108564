/*
 * Lets the X server count idle time, and borrows its screen-saver settings to do so. open() saves
 * those settings before anything is changed, setTimeout() and heldElsewhere() write dwdesk's own,
 * and restore() puts the saved ones back. lastSet_ is what tells dwdesk's timeout from one that
 * another program has set since. Notices of the saver turning on arrive as events for
 * takeActivation(), while on() asks the server directly.
 */
#include "launcher/x_idle_watch.h"

#include <X11/Xlib.h>
#include <X11/extensions/scrnsaver.h>

#include <iostream>

#include "platform/video/x_errors.h"

namespace dwdesk {

XIdleWatch::~XIdleWatch() {
    restore();
    if (display_) XCloseDisplay(display_);
}

bool XIdleWatch::open(std::string& error) {
    display_ = XOpenDisplay(nullptr);
    if (display_ == nullptr) {
        error = "cannot open the X display (is DISPLAY set?)";
        return false;
    }
    dw::video::InstallXErrorHandlers();
    int errorBase = 0;
    if (!XScreenSaverQueryExtension(display_, &eventBase_, &errorBase)) {
        error = "the X server has no MIT screen-saver extension";
        return false;
    }
    XGetScreenSaver(display_, &savedTimeout_, &savedInterval_, &savedBlanking_, &savedExposures_);
    saved_ = true;
    const Window root = DefaultRootWindow(display_);
    XScreenSaverSelectInput(display_, root, ScreenSaverNotifyMask);
    // An input-only window of one pixel is what the server maps instead of blanking.
    XSetWindowAttributes attributes{};
    attributes.override_redirect = True;
    // An InputOnly window must have border width 0 and depth 0, the two zeros after its size.
    XScreenSaverSetAttributes(display_, root, 0, 0, 1, 1, 0, 0, InputOnly, CopyFromParent, CWOverrideRedirect,
                              &attributes);
    XSync(display_, False);
    attributesSet_ = true;
    return true;
}

int XIdleWatch::fd() const { return display_ ? ConnectionNumber(display_) : -1; }

void XIdleWatch::setTimeout(int timeoutSeconds) {
    // Kept even while another program holds the timeout, so that a later heldElsewhere() can apply
    // it.
    wanted_ = timeoutSeconds;
    heldElsewhere();
}

bool XIdleWatch::heldElsewhere() {
    if (!display_) return false;
    int timeout = 0;
    int interval = 0;
    int blanking = 0;
    int exposures = 0;
    XGetScreenSaver(display_, &timeout, &interval, &blanking, &exposures);
    // With 300 set last, a server timeout of 0 counts as held, but 600 does not and is overwritten
    // below. When dwdesk itself set 0, finding 0 is no sign of another program.
    if (lastSet_ >= 0 && timeout != lastSet_ && timeout == 0) {
        // Another program suspended the screen saver the old way; undoing that would start a
        // saver over a video that asked for none.
        if (!yielded_)
            std::cerr << "dwdesk: another program turned the X server's screen saver off; the saver waits until "
                         "it is on again\n";
        yielded_ = true;
        return true;
    }
    if (yielded_) std::cerr << "dwdesk: the X server's screen saver is on again\n";
    yielded_ = false;
    // Writing only on a difference spares the server a request at each look.
    if (timeout != wanted_ || blanking != DontPreferBlanking) {
        XSetScreenSaver(display_, wanted_, 0, DontPreferBlanking, DefaultExposures);
        XFlush(display_);
    }
    lastSet_ = wanted_;
    return false;
}

bool XIdleWatch::takeActivation() {
    bool activated = false;
    if (!display_) return false;
    // XPending also counts events that an earlier round trip, such as XGetScreenSaver, has moved
    // into Xlib's queue, where the descriptor no longer shows them. It keeps XNextEvent from
    // blocking as well.
    while (XPending(display_) > 0) {
        XEvent event;
        XNextEvent(display_, &event);
        if (event.type == eventBase_ + ScreenSaverNotify) {
            const auto& notice = reinterpret_cast<const XScreenSaverNotifyEvent&>(event);
            // A later "off" in the same batch does not undo this; on() gives the present state.
            if (notice.state == ScreenSaverOn) activated = true;
        }
    }
    return activated;
}

bool XIdleWatch::on() {
    if (!display_) return false;
    XScreenSaverInfo info{};
    if (!XScreenSaverQueryInfo(display_, DefaultRootWindow(display_), &info)) return false;
    return info.state == ScreenSaverOn;
}

void XIdleWatch::restore() {
    if (!display_) return;
    if (attributesSet_) XScreenSaverUnsetAttributes(display_, DefaultRootWindow(display_));
    attributesSet_ = false;
    // The settings go back only while they are still dwdesk's: what another program set since
    // (a suspension, a new timeout) stays.
    int timeout = 0;
    int interval = 0;
    int blanking = 0;
    int exposures = 0;
    XGetScreenSaver(display_, &timeout, &interval, &blanking, &exposures);
    // If dwdesk gave 300 and the server now says 600, the 600 stays. A negative lastSet_ means
    // that dwdesk never set a timeout.
    if (saved_ && (lastSet_ < 0 || timeout == lastSet_))
        XSetScreenSaver(display_, savedTimeout_, savedInterval_, savedBlanking_, savedExposures_);
    // With both flags cleared, the destructor's call after an explicit restore() changes nothing
    // more.
    saved_ = false;
    XSync(display_, False);
}

}  // namespace dwdesk

// The X server's own idle time, through the MIT screen-saver extension: the server counts the
// idle seconds, and says when its screen saver turns on. A client that suspends the screen
// saver (a video player, an SDL game) keeps it from turning on at all.
#pragma once

#include <string>

#include "launcher/idle_watch.h"

typedef struct _XDisplay Display;

namespace dwdesk {

class XIdleWatch : public IdleWatch {
public:
    XIdleWatch() = default;
    ~XIdleWatch() override;

    // Opens the display and asks for the extension's notices; false with the reason.
    bool open(std::string& error);
    std::string source() const override { return "the X server's screen-saver extension"; }
    int fd() const override;
    // The server's screen saver turns on after `timeoutSeconds` of idle; 0 turns it off.
    // The server's own blanking is replaced by an invisible window of ours, so the screen
    // stays as it is until the saver program draws. The server's timeout is set only when it
    // differs from the wanted one, and not while another program holds it (see heldElsewhere).
    void setTimeout(int timeoutSeconds) override;
    // Whether another program turned the server's screen saver off since dwdesk last set its
    // timeout (xset s off, as xdg-screensaver suspend does): dwdesk leaves that alone until
    // the timeout is on again, then sets its own. Looks at the server each time.
    bool heldElsewhere() override;
    // Reads what the server sent; true when its screen saver turned on since the last call.
    bool takeActivation() override;
    // Whether the server's screen saver is on now (the session idle for the whole time).
    bool on() override;
    // A lost X server ends the process at once (platform/video/x_errors.h), so never true here.
    bool lost(std::string&) const override { return false; }
    // Gives the server its screen-saver settings back (also done by the destructor).
    void restore() override;

private:
    Display* display_ = nullptr;
    int eventBase_ = 0;
    bool saved_ = false;
    int savedTimeout_ = 0;
    int savedInterval_ = 0;
    int savedBlanking_ = 0;
    int savedExposures_ = 0;
    bool attributesSet_ = false;
    int wanted_ = 0;
    int lastSet_ = -1;      // the timeout dwdesk gave the server last, -1 before the first
    bool yielded_ = false;  // another program turned the timeout off; said once
};

}  // namespace dwdesk

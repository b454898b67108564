// The X server's own idle time, through the MIT screen-saver extension: the server counts the
// idle seconds, and says when its screen saver turns on. A client that suspends the screen
// saver (a video player, an SDL game) keeps it from turning on at all.
#pragma once

#include <string>

typedef struct _XDisplay Display;

namespace dwdesk {

class IdleWatch {
public:
    IdleWatch() = default;
    ~IdleWatch();
    IdleWatch(const IdleWatch&) = delete;
    IdleWatch& operator=(const IdleWatch&) = delete;

    // Opens the display and asks for the extension's notices; false with the reason.
    bool open(std::string& error);
    int fd() const;
    // The server's screen saver turns on after `timeoutSeconds` of idle; 0 turns it off.
    // The server's own blanking is replaced by an invisible window of ours, so the screen
    // stays as it is until the saver program draws.
    void setTimeout(int timeoutSeconds);
    // Reads what the server sent; true when its screen saver turned on since the last call.
    bool takeActivation();
    // Whether the server's screen saver is on now (the session idle for the whole time).
    bool on();
    // Gives the server its screen-saver settings back (also done by the destructor).
    void restore();

private:
    Display* display_ = nullptr;
    int eventBase_ = 0;
    bool saved_ = false;
    int savedTimeout_ = 0;
    int savedInterval_ = 0;
    int savedBlanking_ = 0;
    int savedExposures_ = 0;
    bool attributesSet_ = false;
};

}  // namespace dwdesk

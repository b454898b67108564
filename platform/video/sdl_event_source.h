// The input of an SDL screen: events injected from any thread, and SDL's own events translated
// into input events (keys, characters, the pointer, buttons, the end of the program).
#pragma once

#include <SDL.h>

#include <atomic>
#include <cstdint>
#include <deque>
#include <string>

#include "platform/video/input_queue.h"
#include "platform/video/screen.h"

namespace dw::video {

// What the screen decides for itself about SDL's events: what its windows' events mean and
// where a pointer event is on the screen.
class SdlEventTarget {
public:
    // A window's event (closed, moved, exposed, focus lost, ...); any input event it means is
    // pushed on the screen's SdlEventSource.
    virtual void windowEvent(const SDL_WindowEvent& e) = 0;
    // A position in window `windowId` (window coordinates) as a screen position.
    virtual void eventPosition(uint32_t windowId, int windowX, int windowY, int& x, int& y) = 0;

protected:
    virtual ~SdlEventTarget() = default;
};

class SdlEventSource {
public:
    explicit SdlEventSource(SdlEventTarget& target) : target_(target) {}
    SdlEventSource(const SdlEventSource&) = delete;
    SdlEventSource& operator=(const SdlEventSource&) = delete;

    // Takes an SDL event type for wake(); false, with the reason in `error`, when none is left.
    bool start(std::string& error);
    // The next input event: an injected one first, then SDL's, translated. False when there
    // is none now.
    bool poll(InputEvent& event);
    // Returns at once when input is waiting; otherwise when SDL has an event, wake() is
    // called, or timeoutMs passes (-1: no limit).
    void wait(int timeoutMs);
    // Ends a wait from any thread.
    void wake();
    // Queues an event from any thread, ahead of SDL's, and wakes the reader.
    void inject(const InputEvent& event);
    // Queues an event the screen makes itself (this thread only), after those translated.
    void push(const InputEvent& event) { translated_.push_back(event); }
    // The pointer's screen position as of the events read, or where it was last put.
    void pointer(int& x, int& y) const {
        x = pointerX_;
        y = pointerY_;
    }
    void setPointer(int x, int y) {
        pointerX_ = x;
        pointerY_ = y;
    }

private:
    // Turns one SDL event into input events on translated_.
    void translate(const SDL_Event& e);

    SdlEventTarget& target_;
    uint32_t wakeEventType_ = 0;
    std::atomic<bool> wakePending_{false};
    InputQueue injected_;                // from inject, any thread
    std::deque<InputEvent> translated_;  // from SDL, this thread only
    std::atomic<int> pointerX_{0};
    std::atomic<int> pointerY_{0};
};

}  // namespace dw::video

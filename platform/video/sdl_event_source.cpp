/*
 * Merges two sources of input into one stream: events queued by inject(), and SDL's own, which
 * translate() turns into entries on translated_. poll() pumps SDL only while translated_ is empty,
 * so what one SDL event produced is handed out in order before the next SDL event is taken.
 * start() must succeed before wake() is used, since it supplies the event type that wake() pushes
 * and translate() recognises.
 */
#include "platform/video/sdl_event_source.h"

#include "platform/video/sdl_keymap.h"

namespace dw::video {

namespace {

int ButtonIndex(Uint8 sdlButton) {
    switch (sdlButton) {
    case SDL_BUTTON_LEFT: return 0;
    case SDL_BUTTON_RIGHT: return 1;
    case SDL_BUTTON_MIDDLE: return 2;
    default: return -1;
    }
}

}  // namespace

bool SdlEventSource::start(std::string& error) {
    wakeEventType_ = SDL_RegisterEvents(1);
    if (wakeEventType_ == static_cast<uint32_t>(-1)) {
        error = "SDL has no event type left for waking the message loop";
        return false;
    }
    return true;
}

bool SdlEventSource::poll(InputEvent& event) {
    if (injected_.pop(event)) return true;
    SDL_Event sdlEvent;
    while (translated_.empty() && SDL_PollEvent(&sdlEvent)) translate(sdlEvent);
    if (translated_.empty()) return false;
    event = translated_.front();
    translated_.pop_front();
    return true;
}

void SdlEventSource::translate(const SDL_Event& e) {
    using Kind = InputEvent::Kind;
    if (TranslateSdlKeyboard(e, translated_)) return;
    InputEvent event;
    switch (e.type) {
    case SDL_QUIT:
        event.kind = Kind::Quit;
        translated_.push_back(event);
        return;
    case SDL_WINDOWEVENT: target_.windowEvent(e.window); return;
    case SDL_MOUSEMOTION:
        event.kind = Kind::MouseMove;
        target_.eventPosition(e.motion.windowID, e.motion.x, e.motion.y, event.x, event.y);
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        event.button = ButtonIndex(e.button.button);
        // Buttons past the first three are dropped whole, so they do not move the stored pointer
        // either.
        if (event.button < 0) return;
        event.kind = e.type == SDL_MOUSEBUTTONDOWN ? Kind::ButtonDown : Kind::ButtonUp;
        // Every second click of a run is a double click, as Windows counts them.
        event.doubleClick = event.kind == Kind::ButtonDown && e.button.clicks >= 2 && e.button.clicks % 2 == 0;
        target_.eventPosition(e.button.windowID, e.button.x, e.button.y, event.x, event.y);
        break;
    default:
        // Once the wake event has been read, the next wake() may push a fresh one.
        if (e.type == wakeEventType_) wakePending_ = false;
        return;
    }
    SetSdlModifiers(SDL_GetModState(), event);
    setPointer(event.x, event.y);
    translated_.push_back(event);
}

void SdlEventSource::wait(int timeoutMs) {
    if (!injected_.empty() || !translated_.empty()) return;
    // A null event leaves what arrived in SDL's queue for poll() to take.
    SDL_WaitEventTimeout(nullptr, timeoutMs < 0 ? -1 : timeoutMs);
}

void SdlEventSource::wake() {
    if (wakePending_.exchange(true)) return;  // one wake event in the queue is enough
    SDL_Event e{};
    e.type = wakeEventType_;
    // When the push fails the flag must drop, or later calls would return early and push nothing.
    if (SDL_PushEvent(&e) != 1) wakePending_ = false;
}

void SdlEventSource::inject(const InputEvent& event) {
    // Queued before the wake, so that a reader woken by it finds the event.
    injected_.push(event);
    wake();
}

}  // namespace dw::video

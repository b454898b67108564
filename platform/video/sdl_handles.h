// Owners of SDL's objects that the SDL screens hold: the video subsystem and windows.
#pragma once

#include <SDL.h>

#include <memory>
#include <string>

namespace dw::video {

// Holds SDL's video subsystem from start() for as long as it lives; the last holder's end
// also ends SDL.
class SdlVideoSubsystem {
public:
    SdlVideoSubsystem() = default;
    SdlVideoSubsystem(const SdlVideoSubsystem&) = delete;
    SdlVideoSubsystem& operator=(const SdlVideoSubsystem&) = delete;
    ~SdlVideoSubsystem();

    // Starts SDL's video; false, with the reason in `error`, when it cannot.
    bool start(std::string& error);
    bool started() const { return started_; }

private:
    bool started_ = false;
};

struct SdlWindowDeleter {
    void operator()(SDL_Window* window) const { SDL_DestroyWindow(window); }
};
using SdlWindowPtr = std::unique_ptr<SDL_Window, SdlWindowDeleter>;

}  // namespace dw::video

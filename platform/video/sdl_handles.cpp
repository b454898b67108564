/*
 * Ends SDL's video only if start() succeeded, and shuts SDL down whole only when no other
 * subsystem is still running.
 */
#include "platform/video/sdl_handles.h"

namespace dw::video {

SdlVideoSubsystem::~SdlVideoSubsystem() {
    if (!started_) return;
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    if (SDL_WasInit(0) == 0) SDL_Quit();
}

bool SdlVideoSubsystem::start(std::string& error) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        error = std::string("SDL cannot start its video: ") + SDL_GetError();
        return false;
    }
    started_ = true;
    return true;
}

}  // namespace dw::video

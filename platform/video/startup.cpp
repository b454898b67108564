#include "platform/video/startup.h"

#include <cstdlib>
#include <iostream>

#include "platform/video/video_state.h"

namespace dw::video {

namespace {

std::unique_ptr<Screen> OpenScreen(const ScreenConfig& config) {
    std::unique_ptr<Screen> screen = CreateScreen(config);
    if (!screen && config.foreignWindow != 0) {
        // A module whose window cannot be used has nothing to do: running headless instead
        // would leave an invisible program behind.
        std::exit(kExitNoForeignWindow);
    }
    if (!screen && config.backend == "wayland") {
        // The saver's default in a Wayland session; a compositor that will not have it may
        // still take an SDL window (XWayland or SDL's own Wayland driver).
        std::cerr << "Using the sdl screen instead.\n";
        ScreenConfig sdl = config;
        sdl.backend = "sdl";
        screen = CreateScreen(sdl);
    }
    if (!screen) {
        std::cerr << "Using the headless screen instead.\n";
        ScreenConfig headless = config;
        headless.backend = "headless";
        screen = CreateScreen(headless);
    }
    return screen;
}

}  // namespace

VideoState::VideoState(const ScreenConfig& config) : screen_(OpenScreen(config)) { PublishScreen(screen_.get()); }

VideoState::~VideoState() {
    screen_->writeSnapshot();
    PublishScreen(nullptr);  // out of every other thread's reach before it goes
}

}  // namespace dw::video

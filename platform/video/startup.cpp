#include "platform/video/startup.h"

#include <cstdlib>
#include <iostream>

namespace dw::video {

void Startup(const ScreenConfig& config) {
    std::unique_ptr<Screen> screen = CreateScreen(config);
    if (!screen && config.foreignWindow != 0) {
        // A module whose window cannot be used has nothing to do: running headless instead
        // would leave an invisible program behind.
        std::exit(kExitNoForeignWindow);
    }
    if (!screen) {
        std::cerr << "Using the headless screen instead.\n";
        ScreenConfig headless = config;
        headless.backend = "headless";
        screen = CreateScreen(headless);
    }
    SetScreen(std::move(screen));
}

void Shutdown() {
    if (Screen* screen = TheScreen()) screen->writeSnapshot();
    SetScreen(nullptr);
}

}  // namespace dw::video

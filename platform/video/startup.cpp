#include "video/startup.h"

#include <iostream>

namespace dw::video {

void Startup(const ScreenConfig& config) {
    std::unique_ptr<Screen> screen = CreateScreen(config);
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

// The process's one screen, and the backends it can be.
#include <atomic>
#include <iostream>
#include <shared_mutex>

#include "platform/video/headless_screen.h"
#include "platform/video/sdl_foreign_screen.h"
#include "platform/video/screen.h"
#include "platform/video/sdl_screen.h"

namespace dw::video {

namespace {

// Other threads reach the screen only through InjectInput, under a shared lock, so that the
// screen cannot be torn down under them.
std::shared_mutex screenMutex;
std::unique_ptr<Screen> currentScreen;
std::atomic<Screen*> currentPointer{nullptr};

}  // namespace

std::unique_ptr<Screen> CreateScreen(const ScreenConfig& config) {
    if (config.foreignWindow != 0) {
        std::string error;
        auto screen = SdlForeignScreen::Open(config, error);
        if (!screen) std::cerr << "Cannot draw into the given window: " << error << "\n";
        return screen;
    }
    if (config.backend == "sdl") {
        std::string error;
        auto screen = SdlScreen::Open(config, error);
        if (!screen) std::cerr << "Cannot open the sdl screen: " << error << "\n";
        return screen;
    }
    return std::make_unique<HeadlessScreen>(config);
}

void SetScreen(std::unique_ptr<Screen> screen) {
    {
        std::unique_lock lock(screenMutex);
        currentPointer = screen.get();
        std::swap(currentScreen, screen);
    }
    screen.reset();  // the previous one, now out of everyone's reach
}

Screen* TheScreen() { return currentPointer; }

void InjectInput(const InputEvent& event) {
    std::shared_lock lock(screenMutex);
    if (currentScreen) currentScreen->injectInput(event);
}

uint64_t BeepCount() {
    std::shared_lock lock(screenMutex);
    return currentScreen ? currentScreen->beepCount() : 0;
}

}  // namespace dw::video

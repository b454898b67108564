// Which screen is the session's, and the backends it can be.
#include <atomic>
#include <iostream>
#include <shared_mutex>

#include "platform/video/headless_screen.h"
#include "platform/video/sdl_desktop_screen.h"
#include "platform/video/sdl_foreign_screen.h"
#include "platform/video/screen.h"
#include "platform/video/sdl_screen.h"
#include "platform/video/wayland_screen.h"

namespace dw::video {

namespace {

// Other threads reach the screen only through InjectInput, under a shared lock, so that the
// screen cannot be torn down under them. The screen itself belongs to the session's VideoState;
// the lock and the pointer are the process's, as TheScreen is.
std::shared_mutex screenMutex;
std::atomic<Screen*> currentPointer{nullptr};

}  // namespace

std::unique_ptr<Screen> CreateScreen(const ScreenConfig& config) {
    if (config.foreignWindow != 0) {
        std::string error;
        auto screen = SdlForeignScreen::Open(config, error);
        if (!screen) std::cerr << "Cannot draw into the given window: " << error << "\n";
        return screen;
    }
    if (config.backend == "sdl" && config.desktopWindows) {
        std::string error;
        auto screen = SdlDesktopScreen::Open(config, error);
        if (!screen) std::cerr << "Cannot open the sdl screen: " << error << "\n";
        return screen;
    }
    if (config.backend == "sdl") {
        std::string error;
        auto screen = SdlScreen::Open(config, error);
        if (!screen) std::cerr << "Cannot open the sdl screen: " << error << "\n";
        return screen;
    }
    if (config.backend == "wayland") {
        std::string error;
        auto screen = OpenWaylandScreen(config, error);
        if (!screen) std::cerr << "Cannot open the wayland screen: " << error << "\n";
        return screen;
    }
    return std::make_unique<HeadlessScreen>(config);
}

void PublishScreen(Screen* screen) {
    std::unique_lock lock(screenMutex);
    currentPointer = screen;
}

Screen* TheScreen() { return currentPointer; }

void InjectInput(const InputEvent& event) {
    std::shared_lock lock(screenMutex);
    if (Screen* screen = currentPointer.load()) screen->injectInput(event);
}

uint64_t BeepCount() {
    std::shared_lock lock(screenMutex);
    Screen* screen = currentPointer.load();
    return screen ? screen->beepCount() : 0;
}

}  // namespace dw::video

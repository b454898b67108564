#include "platform/startup/platform_start.h"

#include <csignal>
#include <memory>

#include "platform/dialogs/dialog_manager.h"
#include "dwtest.h"
#include "platform/kernel/startup.h"
#include "platform/user/startup.h"
#include "platform/video/startup.h"
#include "platform/startup/internal/platform_session.h"

namespace dw::startup {

PlatformSession::PlatformSession(const std::string& windowsDirectory, const video::ScreenConfig& screen)
    : kernel_(windowsDirectory), video_(screen) {
    // The dialog class, the controls and help's window class, in this session's USER.
    dialogs::StartDialogManager();
}

namespace {

// The running session: the one the program's Start and Stop (or a test's StartPlatform and
// StopPlatform) make and end.
std::unique_ptr<PlatformSession>& Running() {
    static auto* session = new std::unique_ptr<PlatformSession>;
    return *session;
}

}  // namespace

PlatformStart Start(const std::string& windowsDirectory, const video::ScreenConfig& screen) {
    std::unique_ptr<PlatformSession>& running = Running();
    running.reset();  // the previous session ends before the next begins
    running = std::make_unique<PlatformSession>(windowsDirectory, screen);
    const kernel::KernelStart k = running->kernel().start();
    return PlatformStart{k.instance, k.previous};
}

void Stop() { Running().reset(); }

namespace {
extern "C" void OnCleanEndSignal(int) { user::RequestCleanEnd(); }
}  // namespace

void InstallCleanEndSignals() {
    struct sigaction action {};
    action.sa_handler = OnCleanEndSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}

}  // namespace dw::startup

namespace dwtest {

HINSTANCE StartPlatform(const std::string& windowsDirectory, int width, int height) {
    dw::video::ScreenConfig screen;
    screen.backend = "headless";
    screen.width = width;
    screen.height = height;
    screen.sizeGiven = true;
    return dw::startup::Start(windowsDirectory, screen).instance;
}

void StopPlatform() { dw::startup::Stop(); }

ScreenImage CaptureScreen() {
    ScreenImage image;
    dw::video::Screen* screen = dw::video::TheScreen();
    if (screen == nullptr) return image;
    const dw::video::Surface& frame = screen->frame();
    image.width = frame.width();
    image.height = frame.height();
    image.pixels.assign(frame.pixels(), frame.pixels() + static_cast<size_t>(frame.width()) * frame.height());
    return image;
}

}  // namespace dwtest

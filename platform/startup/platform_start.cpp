#include "platform/startup/platform_start.h"

#include <csignal>

#include "platform/dialogs/dialog_manager.h"
#include "dwtest.h"
#include "platform/kernel/startup.h"
#include "platform/user/startup.h"
#include "platform/video/startup.h"

namespace dw::startup {

PlatformStart Start(const std::string& windowsDirectory, const video::ScreenConfig& screen)
{
    kernel::KernelStart k = kernel::Startup(windowsDirectory);
    video::Startup(screen);
    user::Startup();
    dialogs::StartDialogManager();
    return PlatformStart{k.instance, k.previous};
}

void Stop()
{
    user::Shutdown();
    video::Shutdown();
    kernel::Shutdown();
}

namespace {
extern "C" void OnCleanEndSignal(int)
{
    user::RequestCleanEnd();
}
}  // namespace

void InstallCleanEndSignals()
{
    struct sigaction action {};
    action.sa_handler = OnCleanEndSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}

}  // namespace dw::startup

namespace dwtest {

HINSTANCE StartPlatform(const std::string& windowsDirectory, int width, int height)
{
    dw::video::ScreenConfig screen;
    screen.backend = "headless";
    screen.width = width;
    screen.height = height;
    screen.sizeGiven = true;
    return dw::startup::Start(windowsDirectory, screen).instance;
}

void StopPlatform()
{
    dw::startup::Stop();
}

ScreenImage CaptureScreen()
{
    ScreenImage image;
    dw::video::Screen* screen = dw::video::TheScreen();
    if (screen == nullptr)
        return image;
    const dw::video::Surface& frame = screen->frame();
    image.width = frame.width();
    image.height = frame.height();
    image.pixels.assign(frame.pixels(), frame.pixels() + static_cast<size_t>(frame.width()) * frame.height());
    return image;
}

}  // namespace dwtest

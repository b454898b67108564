#include "platform/startup/module_mirror.h"

#include "platform/kernel/windows_directory.h"
#include "platform/user/clean_end.h"
#include "platform/video/frame_share.h"
#include "platform/video/sdl_foreign_screen.h"

namespace dw::startup {

namespace {

constexpr int kLookEveryMs = 40;

}  // namespace

std::string ModuleFramePath() { return kernel::WindowsDirectory() + "/MODULE.FRM"; }

void ShareModuleFrames() {
    if (auto* screen = dynamic_cast<video::SdlForeignScreen*>(video::TheScreen()))
        screen->shareFrames(ModuleFramePath());
}

int MirrorModuleFrames() {
    video::Screen* screen = video::TheScreen();
    if (screen == nullptr) return 1;
    const std::string path = ModuleFramePath();
    video::Surface picture(screen->width(), screen->height());
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) picture.row(y)[x] = 0;
    video::FrameShare share;
    share.readNewer(path, picture);
    screen->present({video::Layer{&picture, 0, 0}});
    while (!user::CleanEndRequested()) {
        video::InputEvent event;
        bool quit = false;
        while (screen->pollInput(event)) quit = quit || event.kind == video::InputEvent::Kind::Quit;
        if (quit) break;
        if (share.readNewer(path, picture)) screen->present({video::Layer{&picture, 0, 0}});
        screen->waitForInput(kLookEveryMs);
    }
    return 0;
}

}  // namespace dw::startup

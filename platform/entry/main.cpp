// The process entry of a program written against the Windows interface: sets up the
// platform, hands WinMain its command line, and returns WinMain's value as the exit value.
//
// As a module of a screen-saver framework (-root, --root, -window-id ID, XSCREENSAVER_WINDOW)
// the program draws into the framework's window and WinMain is told to run the saver ("/s");
// the framework owns input, dismissal and locking, so the screen passes no input on.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "platform/startup/module_mirror.h"
#include "platform/startup/module_options.h"
#include "platform/startup/platform_start.h"
#include "platform/video/startup.h"
#include "win16.h"

namespace {

// A saver that had to hold the keyboard (password protection) and could not.
constexpr int kExitKeyboardNotHeld = 3;
// No display to show a window on, and no backend asked for.
constexpr int kExitNoDisplay = 2;

bool IsSet(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0';
}

}  // namespace

int main(int argc, char** argv) {
    // The one command line answered before the program's own: Windows never starts a program
    // with it, so every command line Windows gives keeps its meaning (--help, like any other
    // text, opens the setup dialog).
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        const char* slash = std::strrchr(argv[0], '/');
        std::printf("%s %s\n", slash ? slash + 1 : argv[0], DW_VERSION);
        return 0;
    }
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string commandLine;
    for (size_t i = 0; i < args.size(); ++i) {
        if (i > 0) commandLine += ' ';
        commandLine += args[i];
    }

    const dw::startup::ModuleRequest module = dw::startup::ParseModuleRequest(args, std::getenv("XSCREENSAVER_WINDOW"));
    // Without a display the saver or its dialog would run on a screen no one sees until killed
    // (over ssh it looks like a hang): a screen in memory is run only when asked for by name.
    if (!module.module && !IsSet("DISPLAY") && !IsSet("WAYLAND_DISPLAY") && !IsSet("DW_VIDEO")) {
        std::cerr << program_invocation_short_name
                  << ": no display (neither DISPLAY nor WAYLAND_DISPLAY is set); to run without one, set "
                     "DW_VIDEO=headless (DW_SNAPSHOT=FILE.png writes its screen to FILE.png)\n";
        return kExitNoDisplay;
    }
    dw::video::ScreenConfig screen = dw::video::ScreenConfigFromEnvironment(dw::video::ProgramModeOf(commandLine));
    if (module.module) {
        std::string error = module.error;
        unsigned long window = module.window;
        if (error.empty() && module.root) window = dw::startup::RootWindowOfDisplay(error);
        if (!error.empty()) {
            std::cerr << program_invocation_short_name << ": " << error << "\n";
            return dw::video::kExitNoForeignWindow;
        }
        screen.backend = "sdl";
        screen.foreignWindow = window;
        screen.desktopWindows = false;
        commandLine = "/s";
    }

    dw::startup::PlatformStart start = dw::startup::Start(std::string(), screen);
    dw::startup::InstallCleanEndSignals();
    int exitValue = 0;
    if (module.module) {
        // One saver runs per Windows directory: one module runs it and shares its frames, the
        // others show them, and who runs it is decided again whenever the owner ends.
        exitValue =
            dw::startup::RunModule([&] { return WinMain(start.instance, 0, commandLine.data(), SW_SHOWNORMAL); });
    } else {
        exitValue = WinMain(start.instance, start.previous, commandLine.data(), SW_SHOWNORMAL);
    }
    if (dw::video::Screen* s = dw::video::TheScreen(); s && s->inputHoldFailed()) exitValue = kExitKeyboardNotHeld;
    dw::startup::Stop();
    return exitValue;
}

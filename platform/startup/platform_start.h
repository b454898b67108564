// Starting and ending the stand-ins as one platform, for the program's main() and for tests.
#pragma once

#include <string>

#include "platform/video/screen.h"
#include "win16/types.h"

namespace dw::startup {

struct PlatformStart {
    HINSTANCE instance = 0;
    HINSTANCE previous = 0;
};

// Windows directory from DW_WINDIR (default ~/.config/driftwhorl) when `windowsDirectory`
// is empty.
PlatformStart Start(const std::string& windowsDirectory, const video::ScreenConfig& screen);
void Stop();

// SIGTERM and SIGINT end the program cleanly: its top-level windows are destroyed.
void InstallCleanEndSignals();

}  // namespace dw::startup

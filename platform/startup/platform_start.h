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

// Makes a new platform session (startup/platform_session.h), ending the one running first.
// Windows directory from DW_WINDIR (default ~/.config/driftwhorl) when `windowsDirectory`
// is empty.
PlatformStart Start(const std::string& windowsDirectory, const video::ScreenConfig& screen);
// Ends the running session: every stand-in's state goes, the last made first.
void Stop();

// SIGTERM and SIGINT end the program cleanly: its top-level windows are destroyed. The handlers
// are the process's and stay installed from one session to the next.
void InstallCleanEndSignals();

}  // namespace dw::startup

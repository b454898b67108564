// Bringing the screen up at platform start and down at its end.
#pragma once

#include "platform/video/screen.h"

namespace dw::video {

// Makes the configured screen the process's screen. When an sdl screen cannot be opened,
// says so on stderr and uses a headless screen of the configured size instead; when another
// program's window was asked for and cannot be used, the program ends with kExitNoForeignWindow.
inline constexpr int kExitNoForeignWindow = 2;
void Startup(const ScreenConfig& config);
// Writes the last snapshot (when one is configured) and tears the screen down.
void Shutdown();

}  // namespace dw::video

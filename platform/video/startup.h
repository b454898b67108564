// Bringing the screen up at platform start and down at its end: video::VideoState
// (video/video_state.h) does both.
#pragma once

#include "platform/video/screen.h"

namespace dw::video {

// The session's VideoState makes the configured screen the process's screen. When a wayland
// screen cannot be opened, it says so on stderr and tries an sdl screen; when that or an sdl
// screen asked for cannot be opened, a headless screen of the configured size instead; when another program's window was asked for and cannot be used, the program ends
// with kExitNoForeignWindow.
inline constexpr int kExitNoForeignWindow = 2;

}  // namespace dw::video

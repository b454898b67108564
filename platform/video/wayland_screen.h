// The screen as a native Wayland client: one surface on every output, pixels in shared-memory
// buffers, keys through xkbcommon. The saver's surfaces are layer-shell overlays (anchored to
// every edge, no exclusive zone, the keyboard exclusively theirs), or full-screen xdg toplevels
// where the compositor has no layer shell.
#pragma once

#include <memory>
#include <string>

#include "platform/video/screen.h"

namespace dw::video {

// The exit value of a program whose compositor went away (as for a lost X server).
inline constexpr int kExitCompositorLost = 1;

// Connects to the compositor of WAYLAND_DISPLAY and covers its outputs. The screen is the
// outputs' layout: its size is the rectangle around them, each output showing its own part.
// Null, with the reason in `error`, when there is no compositor, no output, or no shell to
// cover the outputs with.
std::unique_ptr<Screen> OpenWaylandScreen(const ScreenConfig& config, std::string& error);

}  // namespace dw::video

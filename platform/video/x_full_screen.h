// How a full-screen window covers an X session: through the window manager's EWMH full-screen
// state where one answers for it, else as an override-redirect window that no manager touches.
#pragma once

#include <string>

namespace dw::video {

// True when a running window manager says (EWMH: a live _NET_SUPPORTING_WM_CHECK window, and
// _NET_WM_STATE_FULLSCREEN in _NET_SUPPORTED) that it makes windows full screen on request.
// Asks on a connection of its own to `displayName` (null: $DISPLAY); false when none opens.
bool WindowManagerDoesFullScreen(const char* displayName = nullptr);
// The same question for any EWMH atom `wanted` in _NET_SUPPORTED (e.g. "_NET_WM_MOVERESIZE").
bool WindowManagerSupports(const char* wanted, const char* displayName = nullptr);

}  // namespace dw::video

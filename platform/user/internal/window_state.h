// Changes of a window's state that several calls share: showing, hiding, moving, freeing.
#pragma once

#include "platform/user/internal/window.h"

namespace dw::user {

// Shows a hidden window (WM_SHOWWINDOW, painting scheduled); activates a top-level window
// when `activate` is set, also when it was visible already.
void ShowWindowNow(HWND hwnd, bool activate);
// Hides a window; `notify` sends WM_SHOWWINDOW. The active window passes activation on.
void HideWindowNow(HWND hwnd, bool notify);
// Moves and sizes a window (rect in parent client coordinates), with WM_MOVE and WM_SIZE.
void PlaceWindow(HWND hwnd, const RECT& rect, bool repaint);
// Sends WM_MOVE and WM_SIZE for the window's current place.
void SendMoveAndSize(HWND hwnd);
// WM_NCDESTROY to the window and its descendants (children first), then they are gone.
void FreeWindowTree(HWND hwnd);
// The deepest visible, enabled window under a screen point and its hit-test code; a disabled
// top-level window there is returned itself with HTERROR. 0 over the bare desktop.
HWND WindowAtPoint(POINT point, int* hitTest);
// Frees the procedure instances GetWindowLong(GWL_WNDPROC) made.
// Drops every window of the process without a message (end of the session).
void DropAllWindows();

}  // namespace dw::user

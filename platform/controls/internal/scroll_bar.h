// The "SCROLLBAR" class: arrows, shaft and thumb. It tells its parent what the mouse or the
// keys ask for (WM_HSCROLL / WM_VSCROLL); the parent moves the thumb with SetScrollPos.
#pragma once

#include "platform/controls/scroll_geometry.h"
#include "win16/user.h"

namespace dw::controls {

LRESULT ScrollBarProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// The range and position of a scroll bar control; false when `hwnd` is none.
bool GetScrollBarRange(HWND hwnd, ScrollRange& range);
bool SetScrollBarRange(HWND hwnd, const ScrollRange& range, bool redraw);

}  // namespace dw::controls

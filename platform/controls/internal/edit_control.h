// The "EDIT" class: a single-line edit field with caret, selection, clipboard, text limit,
// password style and horizontal scrolling.
#pragma once

#include "win16/user.h"

namespace dw::controls {

LRESULT EditProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

}  // namespace dw::controls

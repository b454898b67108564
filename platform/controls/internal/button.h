// The "BUTTON" class: push and default push buttons, check boxes, radio buttons and group
// boxes.
#pragma once

#include "win16/user.h"

namespace dw::controls {

LRESULT ButtonProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// The button type in a style (BS_PUSHBUTTON, BS_CHECKBOX, ...).
inline UINT ButtonType(DWORD style) { return static_cast<UINT>(style & 0x0F); }

}  // namespace dw::controls

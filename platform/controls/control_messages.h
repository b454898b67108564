// Messages and values the built-in controls and the dialog manager use between themselves.
#pragma once

#include "win16/user.h"

namespace dw::controls {

// Clicks a button as a mouse click would: auto check boxes and radio buttons change, and the
// parent gets BN_CLICKED. The dialog manager sends it for mnemonics and arrow keys.
inline constexpr UINT kButtonClick = WM_USER + 0x60;
// A push button tells its parent that the focus came to it or went from it: wParam is the
// window that has (or is getting) the focus, LOWORD(lParam) the button. The dialog manager
// moves the default look to follow the focus. It is numbered below WM_USER, among the system's
// own messages, so that no program's message of its own is taken for it.
inline constexpr UINT kPushButtonFocus = 0x03F0;

// The caret blinks at this rate, and its timer uses this id.
inline constexpr UINT kCaretBlinkMs = 530;
inline constexpr UINT kCaretTimerId = 0xCA;

}  // namespace dw::controls

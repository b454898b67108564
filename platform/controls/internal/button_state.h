// What a button keeps with its window, its kinds, and how each kind is painted.
#pragma once

#include "platform/controls/internal/button.h"
#include "win16/user.h"

namespace dw::controls {

struct ButtonState {
    UINT check = 0;       // 0 clear, 1 checked, 2 grayed (three-state)
    bool pushed = false;  // drawn pressed in
    bool focused = false;
    bool tracking = false;   // the mouse is held down on it
    bool spaceDown = false;  // Space is held down on it
    HFONT font = 0;
};

inline bool IsPush(UINT type) { return type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON; }
inline bool IsRadio(UINT type) { return type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON; }

// WM_PAINT of every kind of button: the push button's bevel (with the default button's
// thicker outline), the check box or radio button with its text, the group box's frame.
void PaintButton(HWND hwnd, HDC hdc, const ButtonState& s);

}  // namespace dw::controls

// The focus inside a dialog: moving it as the dialog manager does, keeping it while the dialog
// is inactive, and the default push button's look that follows it.
#pragma once

#include <vector>

#include "win16/user.h"

namespace dw::dialogs {

// The dialog's controls in their order (the tab order), as GetWindow walks them.
std::vector<HWND> DialogChildren(HWND dialog);

// WM_GETDLGCODE of a control; `msg` is the message being looked at, if any.
UINT DialogCodeOf(HWND control, const MSG* msg = nullptr);
bool IsPushButton(HWND control);

// Gives the focus to a control of the dialog. With `selectText`, a control that takes
// EM_SETSEL (an edit field) gets all its text selected, as when tabbing into it.
void SetDialogFocus(HWND dialog, HWND control, bool selectText);
// Keeps the control that has the focus (when it is in the dialog), to give it back later.
void SaveDialogFocus(HWND dialog);
// Gives the focus back to the kept control, or to the first tab stop.
void RestoreDialogFocus(HWND dialog);

// The default look belongs to the push button with the focus, or when the focus is elsewhere,
// to the button of the default id. `focus` is the window that has (or is getting) the focus.
void UpdateDefaultButtonLook(HWND dialog, HWND focus);

}  // namespace dw::dialogs

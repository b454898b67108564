// Finding controls in a dialog: by mnemonic ('&' letters in their text).
#pragma once

#include <string_view>

#include "win16/user.h"

namespace dw::dialogs {

// True when `text` marks `c` as its mnemonic ("&x", compared ignoring case; "&&" is a plain &).
bool HasMnemonic(std::string_view text, char c);
// The next visible, enabled control after the focus (going round) whose text marks `c`:
// buttons, group boxes and text statics without SS_NOPREFIX. 0 when there is none.
HWND FindMnemonicControl(HWND dialog, char c);
// What a mnemonic does: a push button is clicked, a check box or radio button gets the focus
// and is clicked, a label or group box passes the focus to the next control that takes it.
void ActivateMnemonic(HWND dialog, HWND control);

}  // namespace dw::dialogs

// What the dialog manager keeps for each dialog it made: the dialog procedure, the font and
// its base units, the modal result, the saved focus and the default button's id.
#pragma once

#include <memory>

#include "win16/user.h"

namespace dw::dialogs {

struct DialogState {
    FARPROC proc = 0;  // procedure instance of the DLGPROC
    HINSTANCE instance = 0;
    HFONT font = 0;  // 0: the system font
    bool ownsFont = false;
    int baseX = 0;  // dialog base units in pixels
    int baseY = 0;
    bool ended = false;  // EndDialog was called
    int result = 0;
    HWND savedFocus = 0;  // the control that had the focus when the dialog was left
    WORD defId = 0;       // the default push button's id, 0 for none
};

// The dialogs that exist, by handle.
std::shared_ptr<DialogState> FindDialog(HWND dialog);
void AddDialog(HWND dialog, std::shared_ptr<DialogState> state);
void RemoveDialog(HWND dialog);

}  // namespace dw::dialogs

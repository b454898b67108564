/*
 * Moves the focus among a dialog's controls and makes the default push button look follow it.
 * Controls are asked what they are with WM_GETDLGCODE, not judged by class. RestoreDialogFocus
 * goes through SetDialogFocus, which ends in UpdateDefaultButtonLook, so a restored focus
 * refreshes the buttons too. The saved focus and default id live in the DialogState found by
 * FindDialog; without one, saving, restoring and the button update do nothing.
 */
#include "platform/dialogs/internal/dialog_focus.h"

#include "platform/dialogs/internal/dialog_state.h"
#include "win16/kernel.h"

namespace dw::dialogs {

std::vector<HWND> DialogChildren(HWND dialog) {
    std::vector<HWND> children;
    for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
        children.push_back(child);
    return children;
}

UINT DialogCodeOf(HWND control, const MSG* msg) {
    if (!control) return 0;
    const LPARAM address = msg ? static_cast<LPARAM>(FarAddress(msg)) : 0;
    return static_cast<UINT>(SendMessage(control, WM_GETDLGCODE, 0, address));
}

bool IsPushButton(HWND control) { return (DialogCodeOf(control) & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) != 0; }

void SetDialogFocus(HWND dialog, HWND control, bool selectText) {
    if (!control || !IsWindow(control)) return;
    if (GetFocus() != control) SetFocus(control);
    // SetFocus runs message handlers that may destroy the control, so the handle is tested again
    // before use.
    if (!IsWindow(control)) return;
    if (selectText && (DialogCodeOf(control) & DLGC_HASSETSEL)) SendMessage(control, EM_SETSEL, 0, MAKELONG(0, 0x7FFF));
    UpdateDefaultButtonLook(dialog, GetFocus());
}

void SaveDialogFocus(HWND dialog) {
    const std::shared_ptr<DialogState> state = FindDialog(dialog);
    const HWND focus = GetFocus();
    if (state && focus && IsChild(dialog, focus)) state->savedFocus = focus;
}

void RestoreDialogFocus(HWND dialog) {
    const std::shared_ptr<DialogState> state = FindDialog(dialog);
    if (!state) return;
    const HWND saved = state->savedFocus;
    // The kept control may have been destroyed, hidden or disabled since. If it still serves, its
    // text selection is left alone; the first tab stop gets its text selected.
    if (saved && IsChild(dialog, saved) && IsWindowEnabled(saved) && IsWindowVisible(saved)) {
        SetDialogFocus(dialog, saved, false);
        return;
    }
    if (const HWND first = GetNextDlgTabItem(dialog, 0, FALSE)) SetDialogFocus(dialog, first, true);
}

void UpdateDefaultButtonLook(HWND dialog, HWND focus) {
    const std::shared_ptr<DialogState> state = FindDialog(dialog);
    if (!state || !IsWindow(dialog)) return;
    HWND holder = 0;
    if (focus && IsChild(dialog, focus) && IsPushButton(focus)) {
        holder = focus;
    } else if (state->defId) {
        const HWND byId = GetDlgItem(dialog, state->defId);
        if (IsPushButton(byId)) holder = byId;
    }
    // With holder 0 every default look is removed. BM_SETSTYLE runs control code, so handles in
    // this copied list may die during the loop.
    for (HWND child : DialogChildren(dialog)) {
        if (!IsWindow(child)) continue;
        const UINT code = DialogCodeOf(child);
        if ((code & DLGC_DEFPUSHBUTTON) && child != holder) SendMessage(child, BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
        else if ((code & DLGC_UNDEFPUSHBUTTON) && child == holder)
            SendMessage(child, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
    }
}

}  // namespace dw::dialogs

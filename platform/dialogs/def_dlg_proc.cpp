// DefDlgProc: the window procedure of dialogs. It gives each message to the dialog procedure
// first; what that leaves (returns FALSE for) gets the dialog manager's default handling.
#include "platform/controls/control_messages.h"
#include "platform/controls/control_support.h"
#include "platform/ctl3d/kit.h"
#include "platform/dialogs/internal/dialog_focus.h"
#include "platform/dialogs/internal/dialog_state.h"
#include "win16/kernel.h"

namespace dw::dialogs {
namespace {

// Messages whose answer is the dialog procedure's own result rather than DWL_MSGRESULT.
bool ResultIsReturned(UINT message) { return message == WM_CTLCOLOR || message == WM_INITDIALOG; }

LRESULT EraseBackground(HWND dialog, HDC hdc) {
    HBRUSH brush = static_cast<HBRUSH>(SendMessage(dialog, WM_CTLCOLOR, hdc, MAKELONG(dialog, CTLCOLOR_DLG)));
    if (!brush) brush = controls::DefaultControlColors(hdc, CTLCOLOR_DLG);
    RECT client;
    GetClientRect(dialog, &client);
    FillRect(hdc, &client, brush);
    return 1;
}

LRESULT Paint(HWND dialog) {
    controls::PaintScope paint(dialog);
    if (ctl3d::IsThreeD(dialog)) ctl3d::PaintDialogEdges(dialog, paint.dc());
    return 0;
}

// Close (the system menu, Alt+F4) arrives as Cancel, unless the Cancel button is disabled.
void Close(HWND dialog) {
    const HWND cancel = GetDlgItem(dialog, IDCANCEL);
    if (cancel && !IsWindowEnabled(cancel)) {
        MessageBeep(0);
        return;
    }
    PostMessage(dialog, WM_COMMAND, IDCANCEL, MAKELONG(cancel, BN_CLICKED));
}

void SetDefaultId(HWND dialog, DialogState& state, WORD id) {
    state.defId = id;
    UpdateDefaultButtonLook(dialog, GetFocus());
}

// WM_NEXTDLGCTL: lParam nonzero names the control in wParam; otherwise wParam 0 means the
// next tab stop and nonzero the previous one.
void NextControl(HWND dialog, WPARAM wParam, LPARAM lParam) {
    HWND target = 0;
    if (LOWORD(lParam)) {
        target = static_cast<HWND>(wParam);
    } else {
        const HWND focus = GetFocus();
        target = GetNextDlgTabItem(dialog, focus && IsChild(dialog, focus) ? focus : 0, wParam != 0);
    }
    if (target && IsChild(dialog, target)) SetDialogFocus(dialog, target, true);
}

void Destroyed(HWND dialog) {
    const std::shared_ptr<DialogState> state = FindDialog(dialog);
    if (state && state->ownsFont && state->font) {
        DeleteObject(state->font);
        state->font = 0;
        state->ownsFont = false;
    }
    ctl3d::ForgetDialog(dialog);
    RemoveDialog(dialog);
}

LRESULT DefaultHandling(HWND dialog, DialogState& state, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_ERASEBKGND: return EraseBackground(dialog, static_cast<HDC>(wParam));
    case WM_PAINT: return Paint(dialog);
    case WM_CTLCOLOR:
        if (ctl3d::IsThreeD(dialog)) return ctl3d::CtlColor(static_cast<HDC>(wParam), HIWORD(lParam));
        return controls::DefaultControlColors(static_cast<HDC>(wParam), HIWORD(lParam));
    case WM_ACTIVATE:
        if (LOWORD(wParam) != WA_INACTIVE) RestoreDialogFocus(dialog);
        else SaveDialogFocus(dialog);
        return 0;
    case WM_SETFOCUS:
        // The dialog itself got the focus: pass it on to its control.
        RestoreDialogFocus(dialog);
        return 0;
    case WM_SHOWWINDOW:
        if (!wParam) SaveDialogFocus(dialog);
        return DefWindowProc(dialog, message, wParam, lParam);
    case WM_CLOSE: Close(dialog); return 0;
    case WM_NCDESTROY: Destroyed(dialog); return DefWindowProc(dialog, message, wParam, lParam);
    case WM_GETFONT: return state.font;
    case WM_SETFONT: return 0;
    case WM_NEXTDLGCTL: NextControl(dialog, wParam, lParam); return 0;
    case DM_GETDEFID: return state.defId ? MAKELONG(state.defId, DC_HASDEFID) : 0;
    case DM_SETDEFID: SetDefaultId(dialog, state, wParam); return TRUE;
    case controls::kPushButtonFocus: UpdateDefaultButtonLook(dialog, static_cast<HWND>(wParam)); return 0;
    default: return DefWindowProc(dialog, message, wParam, lParam);
    }
}

}  // namespace
}  // namespace dw::dialogs

using namespace dw::dialogs;

LRESULT DefDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    const std::shared_ptr<DialogState> state = FindDialog(dialog);
    if (!state) return DefWindowProc(dialog, message, wParam, lParam);
    if (auto proc = reinterpret_cast<DLGPROC>(FarProcPointer(state->proc))) {
        SetWindowLong(dialog, DWL_MSGRESULT, 0);
        const BOOL handled = proc(dialog, message, wParam, lParam);
        if (handled) {
            if (ResultIsReturned(message)) return handled;
            return IsWindow(dialog) ? GetWindowLong(dialog, DWL_MSGRESULT) : 0;
        }
        if (!IsWindow(dialog) && message != WM_NCDESTROY) return 0;
    }
    return DefaultHandling(dialog, *state, message, wParam, lParam);
}

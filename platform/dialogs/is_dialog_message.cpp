// IsDialogMessage: the keyboard interface of a dialog. Tab and Shift+Tab go round the tab
// stops, the arrow keys round a group, Enter chooses the default button (or the push button
// with the focus), Esc cancels, and letters marked with '&' choose their control.
#include "platform/controls/control_messages.h"
#include "platform/dialogs/internal/dialog_focus.h"
#include "platform/dialogs/internal/dialog_navigation.h"

namespace dw::dialogs {
namespace {

bool Shift() { return GetKeyState(VK_SHIFT) < 0; }

HWND ControlOf(HWND dialog, HWND hwnd) { return hwnd == dialog ? 0 : hwnd; }

// WM_COMMAND for a button id, as a click of that button would send it. A button that exists
// but is disabled gives nothing.
void Command(HWND dialog, WORD id, HWND button) {
    if (button && !IsWindowEnabled(button)) return;
    SendMessage(dialog, WM_COMMAND, id, MAKELONG(button, BN_CLICKED));
}

void Enter(HWND dialog, HWND focus) {
    if (focus && IsPushButton(focus) && IsWindowEnabled(focus)) {
        Command(dialog, static_cast<WORD>(GetDlgCtrlID(focus)), focus);
        return;
    }
    const LRESULT defId = SendMessage(dialog, DM_GETDEFID, 0, 0);
    const WORD id = HIWORD(defId) == DC_HASDEFID ? LOWORD(defId) : IDOK;
    Command(dialog, id, GetDlgItem(dialog, id));
}

bool KeyDown(HWND dialog, const MSG& msg, UINT code) {
    const HWND control = ControlOf(dialog, msg.hwnd);
    switch (msg.wParam) {
    case VK_TAB: {
        if (code & DLGC_WANTTAB) return false;
        const HWND next = GetNextDlgTabItem(dialog, control, Shift());
        if (next) SetDialogFocus(dialog, next, true);
        return true;
    }
    case VK_LEFT:
    case VK_UP:
    case VK_RIGHT:
    case VK_DOWN: {
        if (code & DLGC_WANTARROWS) return false;
        if (!control) return true;
        const bool back = msg.wParam == VK_LEFT || msg.wParam == VK_UP;
        const HWND next = GetNextDlgGroupItem(dialog, control, back);
        if (!next || next == control) return true;
        SetDialogFocus(dialog, next, true);
        if (IsWindow(next) && (DialogCodeOf(next) & DLGC_RADIOBUTTON)) SendMessage(next, controls::kButtonClick, 0, 0);
        return true;
    }
    case VK_RETURN: Enter(dialog, control); return true;
    case VK_ESCAPE:
        // Ctrl+Esc belongs to the system (the task list), not to the dialog.
        if (GetKeyState(VK_CONTROL) < 0) return false;
        Command(dialog, IDCANCEL, GetDlgItem(dialog, IDCANCEL));
        return true;
    default: return false;
    }
}

bool Mnemonic(HWND dialog, char c) {
    const HWND control = FindMnemonicControl(dialog, c);
    if (!control) return false;
    ActivateMnemonic(dialog, control);
    return true;
}

bool Char(HWND dialog, const MSG& msg, UINT code) {
    const char c = static_cast<char>(msg.wParam);
    if (c == '\t' && (code & DLGC_WANTTAB)) return false;
    // Tab, Enter and Esc did their work as keys.
    if (c == '\t' || c == '\r' || c == 0x1B) return true;
    if (code & DLGC_WANTCHARS) return false;
    if (static_cast<unsigned char>(c) <= ' ') return false;
    return Mnemonic(dialog, c);
}

}  // namespace
}  // namespace dw::dialogs

using namespace dw::dialogs;

BOOL IsDialogMessage(HWND dialog, LPMSG msg) {
    if (!msg || !IsWindow(dialog)) return FALSE;
    if (msg->hwnd != dialog && !IsChild(dialog, msg->hwnd)) return FALSE;
    const bool keyboard = msg->message == WM_KEYDOWN || msg->message == WM_CHAR || msg->message == WM_SYSCHAR;
    if (keyboard) {
        const UINT code = DialogCodeOf(msg->hwnd, msg);
        if (!(code & DLGC_WANTMESSAGE)) {
            bool done = false;
            if (msg->message == WM_KEYDOWN) done = KeyDown(dialog, *msg, code);
            else if (msg->message == WM_CHAR) done = Char(dialog, *msg, code);
            else done = Mnemonic(dialog, static_cast<char>(msg->wParam));
            if (done) return TRUE;
        }
    }
    TranslateMessage(msg);
    DispatchMessage(msg);
    return TRUE;
}

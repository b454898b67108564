/*
 * Turns a parsed template into a live dialog. CreateDialogFromTemplate makes the font first,
 * because the base units that scale the layout come from it, then creates the hidden window,
 * records its state, adds the controls, sends WM_INITDIALOG, settles the focus and shows the
 * result. The messages sent on the way can run program code that destroys the dialog, so IsWindow
 * is asked again between stages and 0 is returned once it is gone. The shared DialogState stays
 * readable here even then.
 */
#include "platform/dialogs/internal/dialog_create.h"

#include <algorithm>
#include <string>

#include "platform/ctl3d/kit.h"
#include "platform/dialogs/internal/dialog_focus.h"
#include "platform/dialogs/internal/dialog_state.h"
#include "platform/dialogs/dialog_units.h"
#include "platform/user/classes.h"
#include "win16/gdi.h"

namespace dw::dialogs {
namespace {

// Sums of 16-bit values become int in C++; this brings them back to the width the RECT
// initialisers take.
int16_t S(int v) { return static_cast<int16_t>(v); }

// Where the dialog's window goes: its client area at the template's place relative to the
// owner's client area (to the screen with DS_ABSALIGN or without owner), grown by its frame,
// and moved onto the screen where it would stick out.
RECT DialogWindowRect(const DialogTemplate& t, const BaseUnits& base, DWORD style, DWORD exStyle, HWND owner) {
    RECT rect = DialogUnitsToPixels(RECT{t.x, t.y, S(t.x + t.cx), S(t.y + t.cy)}, base);
    AdjustWindowRectEx(&rect, style, FALSE, exStyle);
    if (owner && !(t.style & DS_ABSALIGN)) {
        POINT origin{0, 0};
        ClientToScreen(owner, &origin);
        OffsetRect(&rect, origin.x, origin.y);
    }
    const int screenWidth = GetSystemMetrics(SM_CXSCREEN);
    const int screenHeight = GetSystemMetrics(SM_CYSCREEN);
    // Right and bottom are corrected before left and top, so a dialog larger than the screen keeps
    // its top left corner in view. On a 640-pixel screen, 0 to 700 moves to -60 to 640, then back
    // to 0 to 700.
    if (rect.right > screenWidth) OffsetRect(&rect, screenWidth - rect.right, 0);
    if (rect.bottom > screenHeight) OffsetRect(&rect, 0, screenHeight - rect.bottom);
    if (rect.left < 0) OffsetRect(&rect, -rect.left, 0);
    if (rect.top < 0) OffsetRect(&rect, 0, -rect.top);
    return rect;
}

// The text a control is created with: an id stands as "#id" (an icon static loads it).
std::string ItemText(const DialogItemTemplate& item) {
    if (!item.textId) return item.text;
    // Appended: "#" + std::string makes GCC 12 at -O3 warn of an overlap its inlined copy
    // cannot have.
    std::string text = "#";
    text += std::to_string(*item.textId);
    return text;
}

bool MakeControls(HWND dialog, HINSTANCE instance, const DialogTemplate& t, DialogState& state) {
    const BaseUnits base{state.baseX, state.baseY};
    for (const DialogItemTemplate& item : t.items) {
        const RECT r = DialogUnitsToPixels(RECT{item.x, item.y, S(item.x + item.cx), S(item.y + item.cy)}, base);
        const std::string text = ItemText(item);
        // Each item must be a child of the dialog, whatever the template says; the popup style
        // would contradict that.
        const DWORD style = (item.style | WS_CHILD) & ~static_cast<DWORD>(WS_POPUP);
        const HWND control =
            CreateWindowEx(WS_EX_NOPARENTNOTIFY, item.className.c_str(), text.c_str(), style, r.left, r.top,
                           r.right - r.left, r.bottom - r.top, dialog, static_cast<HMENU>(item.id), instance, nullptr);
        if (!control || !IsWindow(dialog)) return false;
        if (state.font) SendMessage(control, WM_SETFONT, state.font, FALSE);
        // The first control that reports itself as a default push button supplies the default id;
        // later ones leave it alone.
        if (state.defId == 0 && (DialogCodeOf(control) & DLGC_DEFPUSHBUTTON)) state.defId = item.id;
    }
    return true;
}

}  // namespace

void RegisterDialogClass() {
    WNDCLASS wc{};
    wc.style = CS_DBLCLKS | CS_SAVEBITS;
    wc.lpfnWndProc = DefDlgProc;
    // Makes room for the extra window data behind DWL_DLGPROC and DWL_MSGRESULT, which is written
    // here and in DefDlgProc.
    wc.cbWndExtra = DLGWINDOWEXTRA;
    wc.hCursor = LoadCursor(0, IDC_ARROW);
    wc.lpszClassName = kDialogClassName;
    user::RegisterSystemClass(wc);
}

HWND CreateDialogFromTemplate(HINSTANCE instance, const DialogTemplate& t, HWND owner, FARPROC dialogProc,
                              LPARAM initParam) {
    auto state = std::make_shared<DialogState>();
    state->proc = dialogProc;
    state->instance = instance;
    if (t.style & DS_SETFONT) {
        state->font = CreateDialogFont(t.pointSize, t.faceName);
        state->ownsFont = state->font != 0;
    }
    const BaseUnits base = BaseUnitsOf(state->font);
    state->baseX = base.x;
    state->baseY = base.y;

    // The window stays hidden until WM_INITDIALOG has been handled; the template's own WS_VISIBLE
    // is looked at again at the end.
    DWORD style = t.style & ~static_cast<DWORD>(WS_VISIBLE);
    DWORD exStyle = 0;
    if (t.style & DS_MODALFRAME) exStyle |= WS_EX_DLGMODALFRAME;
    // A dialog over a topmost window (or a system-modal one) stays above it.
    if ((owner && (GetWindowLong(owner, GWL_EXSTYLE) & WS_EX_TOPMOST)) || (t.style & DS_SYSMODAL))
        exStyle |= WS_EX_TOPMOST;
    const RECT rect = DialogWindowRect(t, base, style, exStyle, owner);
    const char* className = t.className.empty() ? kDialogClassName : t.className.c_str();
    const HWND dialog = CreateWindowEx(exStyle, className, t.caption.c_str(), style, rect.left, rect.top,
                                       rect.right - rect.left, rect.bottom - rect.top, owner, 0, instance, nullptr);
    if (!dialog) {
        // Without a window no WM_NCDESTROY will come to release the font, so it is deleted here.
        if (state->ownsFont) DeleteObject(state->font);
        return 0;
    }
    // Until this call DefDlgProc finds no state and leaves messages to DefWindowProc, so the
    // dialog procedure does not see those sent during window creation.
    AddDialog(dialog, state);
    SetWindowLong(dialog, DWL_DLGPROC, static_cast<LONG>(dialogProc));
    // Marked before the controls exist, so that ControlIsThreeD already answers correctly while
    // they are being created.
    if (ctl3d::SubclassesDialogsOf(instance)) ctl3d::MarkDialog(dialog, instance);
    if (state->font) SendMessage(dialog, WM_SETFONT, state->font, FALSE);

    if (!IsWindow(dialog) || !MakeControls(dialog, instance, t, *state)) {
        if (IsWindow(dialog)) DestroyWindow(dialog);
        return 0;
    }
    const HWND firstTab = GetNextDlgTabItem(dialog, 0, FALSE);
    const LRESULT wantsFocus = SendMessage(dialog, WM_INITDIALOG, firstTab, initParam);
    if (!IsWindow(dialog)) return 0;
    // A zero answer means the dialog procedure has placed the focus itself. It may also have
    // destroyed the first tab stop, hence the check.
    if (wantsFocus && firstTab && IsWindow(firstTab)) SetDialogFocus(dialog, firstTab, true);
    if (!IsWindow(dialog)) return 0;
    SaveDialogFocus(dialog);
    if (t.style & WS_VISIBLE) {
        ShowWindow(dialog, SW_SHOWNORMAL);
        if (IsWindow(dialog)) UpdateWindow(dialog);
    }
    return IsWindow(dialog) ? dialog : 0;
}

}  // namespace dw::dialogs

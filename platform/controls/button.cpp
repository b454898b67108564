#include "platform/controls/internal/button.h"

#include <vector>

#include "platform/controls/control_messages.h"
#include "platform/controls/control_support.h"
#include "platform/controls/internal/button_state.h"
#include "platform/ctl3d/kit.h"

namespace dw::controls {
namespace {

std::shared_ptr<ButtonState> State(HWND hwnd) { return StateOf<ButtonState>(hwnd, ButtonProc); }

DWORD StyleOf(HWND hwnd) { return static_cast<DWORD>(GetWindowLong(hwnd, GWL_STYLE)); }

void Redraw(HWND hwnd) { InvalidateRect(hwnd, nullptr, FALSE); }

// A push button tells its parent that the focus came to it or went from it to `newFocus`: a
// dialog moves its default look; other windows leave the message to DefWindowProc.
void TellFocus(HWND hwnd, HWND newFocus) {
    if (const HWND parent = GetParent(hwnd)) SendMessage(parent, kPushButtonFocus, newFocus, MAKELONG(hwnd, 0));
}

// Checks an automatic radio button and clears the others of its group: the siblings from the
// last WS_GROUP control at or before it up to the next WS_GROUP control.
void CheckInGroup(HWND hwnd) {
    const HWND parent = GetParent(hwnd);
    if (!IsWindow(parent)) return;
    std::vector<HWND> siblings;
    for (HWND child = GetWindow(parent, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
        siblings.push_back(child);
    size_t self = 0;
    while (self < siblings.size() && siblings[self] != hwnd) ++self;
    if (self == siblings.size()) return;
    size_t first = self;
    while (first > 0 && !(GetWindowLong(siblings[first], GWL_STYLE) & WS_GROUP)) --first;
    for (size_t i = first; i < siblings.size(); ++i) {
        const HWND sibling = siblings[i];
        if (i > first && (GetWindowLong(sibling, GWL_STYLE) & WS_GROUP)) break;
        if (sibling == hwnd) continue;
        if (ButtonType(static_cast<DWORD>(GetWindowLong(sibling, GWL_STYLE))) == BS_AUTORADIOBUTTON &&
            StateOf<ButtonState>(sibling, ButtonProc))
            SendMessage(sibling, BM_SETCHECK, 0, 0);
    }
    SendMessage(hwnd, BM_SETCHECK, 1, 0);
}

// What a completed click does: automatic buttons change state, then the parent is told.
void Click(HWND hwnd, ButtonState& s) {
    switch (ButtonType(StyleOf(hwnd))) {
    case BS_AUTOCHECKBOX: SendMessage(hwnd, BM_SETCHECK, s.check ? 0 : 1, 0); break;
    case BS_AUTO3STATE: SendMessage(hwnd, BM_SETCHECK, static_cast<WPARAM>((s.check + 1) % 3), 0); break;
    case BS_AUTORADIOBUTTON: CheckInGroup(hwnd); break;
    default: break;
    }
    NotifyParent(hwnd, BN_CLICKED);
}

void SetPushed(HWND hwnd, ButtonState& s, bool pushed) {
    if (s.pushed == pushed) return;
    s.pushed = pushed;
    Redraw(hwnd);
}

bool Inside(HWND hwnd, LPARAM lParam) {
    RECT client;
    GetClientRect(hwnd, &client);
    const POINT p{static_cast<int16_t>(LOWORD(lParam)), static_cast<int16_t>(HIWORD(lParam))};
    return PtInRect(&client, p);
}

UINT DialogCode(UINT type) {
    switch (type) {
    case BS_PUSHBUTTON: return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
    case BS_DEFPUSHBUTTON: return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
    case BS_RADIOBUTTON:
    case BS_AUTORADIOBUTTON: return DLGC_BUTTON | DLGC_RADIOBUTTON;
    case BS_GROUPBOX: return DLGC_STATIC;
    default: return DLGC_BUTTON;
    }
}

// ---- Message handlers: one per message ButtonProc answers itself ---------------------------

LRESULT OnNcDestroy(HWND hwnd, WPARAM wParam, LPARAM lParam) {
    DropState(hwnd);
    return DefWindowProc(hwnd, WM_NCDESTROY, wParam, lParam);
}

// A group box lets the mouse through to the controls it frames.
LRESULT OnNcHitTest(HWND hwnd, UINT type, WPARAM wParam, LPARAM lParam) {
    if (type == BS_GROUPBOX) return HTTRANSPARENT;
    return DefWindowProc(hwnd, WM_NCHITTEST, wParam, lParam);
}

LRESULT OnPaint(HWND hwnd, const ButtonState& s) {
    PaintScope paint(hwnd);
    PaintButton(hwnd, paint.dc(), s);
    ctl3d::PaintEdgesOnto(hwnd, paint.dc());
    return 0;
}

LRESULT OnSetFont(HWND hwnd, ButtonState& s, WPARAM wParam, LPARAM lParam) {
    s.font = static_cast<HFONT>(wParam);
    if (LOWORD(lParam)) Redraw(hwnd);
    return 0;
}

LRESULT OnSetText(HWND hwnd, WPARAM wParam, LPARAM lParam) {
    const LRESULT result = DefWindowProc(hwnd, WM_SETTEXT, wParam, lParam);
    Redraw(hwnd);
    return result;
}

LRESULT OnEnable(HWND hwnd) {
    Redraw(hwnd);
    return 0;
}

LRESULT OnSetFocus(HWND hwnd, ButtonState& s, UINT type) {
    s.focused = true;
    Redraw(hwnd);
    if (IsPush(type)) TellFocus(hwnd, hwnd);
    return 0;
}

LRESULT OnKillFocus(HWND hwnd, ButtonState& s, UINT type, HWND newFocus) {
    s.focused = false;
    if (s.tracking) {
        s.tracking = false;
        ReleaseCapture();
    }
    s.spaceDown = false;
    SetPushed(hwnd, s, false);
    Redraw(hwnd);
    if (IsPush(type)) TellFocus(hwnd, newFocus);
    return 0;
}

LRESULT OnLButtonDown(HWND hwnd, ButtonState& s, UINT type) {
    if (type == BS_GROUPBOX) return 0;
    if (GetFocus() != hwnd) SetFocus(hwnd);
    if (!IsWindow(hwnd)) return 0;
    s.tracking = true;
    SetCapture(hwnd);
    SetPushed(hwnd, s, true);
    return 0;
}

LRESULT OnMouseMove(HWND hwnd, ButtonState& s, LPARAM lParam) {
    if (s.tracking) SetPushed(hwnd, s, Inside(hwnd, lParam));
    return 0;
}

// Releasing the mouse over the button clicks it; anywhere else only lets it spring back.
LRESULT OnLButtonUp(HWND hwnd, ButtonState& s, LPARAM lParam) {
    if (!s.tracking) return 0;
    s.tracking = false;
    ReleaseCapture();
    if (s.pushed && Inside(hwnd, lParam)) {
        SetPushed(hwnd, s, false);
        Click(hwnd, s);
    } else {
        SetPushed(hwnd, s, false);
    }
    return 0;
}

// Space pushes the button in and its release clicks it, as the mouse does.
LRESULT OnKeyDown(HWND hwnd, ButtonState& s, UINT type, WPARAM wParam, LPARAM lParam) {
    if (wParam == VK_SPACE && type != BS_GROUPBOX && !s.tracking) {
        s.spaceDown = true;
        SetPushed(hwnd, s, true);
        return 0;
    }
    return DefWindowProc(hwnd, WM_KEYDOWN, wParam, lParam);
}

LRESULT OnKeyUp(HWND hwnd, ButtonState& s, WPARAM wParam, LPARAM lParam) {
    if (wParam == VK_SPACE && s.spaceDown) {
        s.spaceDown = false;
        SetPushed(hwnd, s, false);
        Click(hwnd, s);
        return 0;
    }
    return DefWindowProc(hwnd, WM_KEYUP, wParam, lParam);
}

LRESULT OnSetCheck(HWND hwnd, ButtonState& s, UINT type, WPARAM wParam) {
    // Only three-state boxes take the grayed state 2.
    const bool threeState = type == BS_3STATE || type == BS_AUTO3STATE;
    const UINT check = threeState ? (wParam > 2 ? 2 : wParam) : (wParam ? 1 : 0);
    if (s.check != check) {
        s.check = check;
        Redraw(hwnd);
    }
    return 0;
}

// BM_GETSTATE: the check state in the low bits, then pushed (0x0004) and focused (0x0008).
LRESULT OnGetState(const ButtonState& s) {
    return static_cast<LRESULT>(s.check | (s.pushed ? 0x0004 : 0) | (s.focused ? 0x0008 : 0));
}

LRESULT OnSetState(HWND hwnd, ButtonState& s, WPARAM wParam) {
    SetPushed(hwnd, s, wParam != 0);
    return 0;
}

// BM_SETSTYLE changes the kind (the low four style bits) and keeps the rest of the style.
LRESULT OnSetStyle(HWND hwnd, WPARAM wParam, LPARAM lParam) {
    const DWORD style = (StyleOf(hwnd) & ~0x0FUL) | (wParam & 0x0F);
    SetWindowLong(hwnd, GWL_STYLE, static_cast<LONG>(style));
    if (LOWORD(lParam)) Redraw(hwnd);
    return 0;
}

// The click the dialog manager asks for: a mnemonic, or an arrow key onto a radio button.
LRESULT OnClickRequest(HWND hwnd, ButtonState& s, UINT type) {
    if (type != BS_GROUPBOX && IsWindowEnabled(hwnd)) Click(hwnd, s);
    return 0;
}

}  // namespace

LRESULT ButtonProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    std::shared_ptr<ButtonState> s = State(hwnd);
    if (!s && message != WM_NCDESTROY) s = CreateState<ButtonState>(hwnd);
    if (!s) return DefWindowProc(hwnd, message, wParam, lParam);
    const UINT type = ButtonType(StyleOf(hwnd));

    switch (message) {
    case WM_NCDESTROY: return OnNcDestroy(hwnd, wParam, lParam);
    case WM_NCHITTEST: return OnNcHitTest(hwnd, type, wParam, lParam);
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: return OnPaint(hwnd, *s);
    case WM_SETFONT: return OnSetFont(hwnd, *s, wParam, lParam);
    case WM_GETFONT: return s->font;
    case WM_SETTEXT: return OnSetText(hwnd, wParam, lParam);
    case WM_ENABLE: return OnEnable(hwnd);
    case WM_GETDLGCODE: return static_cast<LRESULT>(DialogCode(type));

    case WM_SETFOCUS: return OnSetFocus(hwnd, *s, type);
    case WM_KILLFOCUS: return OnKillFocus(hwnd, *s, type, static_cast<HWND>(wParam));

    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: return OnLButtonDown(hwnd, *s, type);
    case WM_MOUSEMOVE: return OnMouseMove(hwnd, *s, lParam);
    case WM_LBUTTONUP: return OnLButtonUp(hwnd, *s, lParam);

    case WM_KEYDOWN: return OnKeyDown(hwnd, *s, type, wParam, lParam);
    case WM_KEYUP: return OnKeyUp(hwnd, *s, wParam, lParam);
    case WM_CHAR: return 0;

    case BM_GETCHECK: return static_cast<LRESULT>(s->check);
    case BM_SETCHECK: return OnSetCheck(hwnd, *s, type, wParam);
    case BM_GETSTATE: return OnGetState(*s);
    case BM_SETSTATE: return OnSetState(hwnd, *s, wParam);
    case BM_SETSTYLE: return OnSetStyle(hwnd, wParam, lParam);
    case kButtonClick: return OnClickRequest(hwnd, *s, type);
    default: return DefWindowProc(hwnd, message, wParam, lParam);
    }
}

}  // namespace dw::controls

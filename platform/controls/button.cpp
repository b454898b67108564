#include "platform/controls/button.h"

#include <vector>

#include "platform/controls/control_messages.h"
#include "platform/controls/control_support.h"
#include "platform/controls/button_state.h"
#include "platform/ctl3d/kit.h"

namespace dw::controls {
namespace {

std::shared_ptr<ButtonState> State(HWND hwnd)
{
    return StateOf<ButtonState>(hwnd, ButtonProc);
}

DWORD StyleOf(HWND hwnd)
{
    return static_cast<DWORD>(GetWindowLong(hwnd, GWL_STYLE));
}

void Redraw(HWND hwnd)
{
    InvalidateRect(hwnd, nullptr, FALSE);
}

// A push button tells its parent that the focus came to it or went from it to `newFocus`: a
// dialog moves its default look; other windows leave the message to DefWindowProc.
void TellFocus(HWND hwnd, HWND newFocus)
{
    if (const HWND parent = GetParent(hwnd)) SendMessage(parent, kPushButtonFocus, newFocus, MAKELONG(hwnd, 0));
}

// Checks an automatic radio button and clears the others of its group: the siblings from the
// last WS_GROUP control at or before it up to the next WS_GROUP control.
void CheckInGroup(HWND hwnd)
{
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
void Click(HWND hwnd, ButtonState& s)
{
    switch (ButtonType(StyleOf(hwnd))) {
    case BS_AUTOCHECKBOX:
        SendMessage(hwnd, BM_SETCHECK, s.check ? 0 : 1, 0);
        break;
    case BS_AUTO3STATE:
        SendMessage(hwnd, BM_SETCHECK, static_cast<WPARAM>((s.check + 1) % 3), 0);
        break;
    case BS_AUTORADIOBUTTON:
        CheckInGroup(hwnd);
        break;
    default:
        break;
    }
    NotifyParent(hwnd, BN_CLICKED);
}

void SetPushed(HWND hwnd, ButtonState& s, bool pushed)
{
    if (s.pushed == pushed) return;
    s.pushed = pushed;
    Redraw(hwnd);
}

bool Inside(HWND hwnd, LPARAM lParam)
{
    RECT client;
    GetClientRect(hwnd, &client);
    const POINT p{static_cast<int16_t>(LOWORD(lParam)), static_cast<int16_t>(HIWORD(lParam))};
    return PtInRect(&client, p);
}

UINT DialogCode(UINT type)
{
    switch (type) {
    case BS_PUSHBUTTON: return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
    case BS_DEFPUSHBUTTON: return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
    case BS_RADIOBUTTON:
    case BS_AUTORADIOBUTTON: return DLGC_BUTTON | DLGC_RADIOBUTTON;
    case BS_GROUPBOX: return DLGC_STATIC;
    default: return DLGC_BUTTON;
    }
}

}  // namespace

LRESULT ButtonProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    std::shared_ptr<ButtonState> s = State(hwnd);
    if (!s && message != WM_NCDESTROY) s = CreateState<ButtonState>(hwnd);
    if (!s) return DefWindowProc(hwnd, message, wParam, lParam);
    const UINT type = ButtonType(StyleOf(hwnd));

    switch (message) {
    case WM_NCDESTROY:
        DropState(hwnd);
        return DefWindowProc(hwnd, message, wParam, lParam);
    case WM_NCHITTEST:
        if (type == BS_GROUPBOX) return HTTRANSPARENT;
        return DefWindowProc(hwnd, message, wParam, lParam);
    case WM_ERASEBKGND:
        return 1;
    case WM_PAINT: {
        PaintScope paint(hwnd);
        PaintButton(hwnd, paint.dc(), *s);
        ctl3d::PaintEdgesOnto(hwnd, paint.dc());
        return 0;
    }
    case WM_SETFONT:
        s->font = static_cast<HFONT>(wParam);
        if (LOWORD(lParam)) Redraw(hwnd);
        return 0;
    case WM_GETFONT:
        return s->font;
    case WM_SETTEXT: {
        const LRESULT result = DefWindowProc(hwnd, message, wParam, lParam);
        Redraw(hwnd);
        return result;
    }
    case WM_ENABLE:
        Redraw(hwnd);
        return 0;
    case WM_GETDLGCODE:
        return static_cast<LRESULT>(DialogCode(type));

    case WM_SETFOCUS:
        s->focused = true;
        Redraw(hwnd);
        if (IsPush(type)) TellFocus(hwnd, hwnd);
        return 0;
    case WM_KILLFOCUS:
        s->focused = false;
        if (s->tracking) {
            s->tracking = false;
            ReleaseCapture();
        }
        s->spaceDown = false;
        SetPushed(hwnd, *s, false);
        Redraw(hwnd);
        if (IsPush(type)) TellFocus(hwnd, static_cast<HWND>(wParam));
        return 0;

    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        if (type == BS_GROUPBOX) return 0;
        if (GetFocus() != hwnd) SetFocus(hwnd);
        if (!IsWindow(hwnd)) return 0;
        s->tracking = true;
        SetCapture(hwnd);
        SetPushed(hwnd, *s, true);
        return 0;
    case WM_MOUSEMOVE:
        if (s->tracking) SetPushed(hwnd, *s, Inside(hwnd, lParam));
        return 0;
    case WM_LBUTTONUP:
        if (!s->tracking) return 0;
        s->tracking = false;
        ReleaseCapture();
        if (s->pushed && Inside(hwnd, lParam)) {
            SetPushed(hwnd, *s, false);
            Click(hwnd, *s);
        } else {
            SetPushed(hwnd, *s, false);
        }
        return 0;

    case WM_KEYDOWN:
        if (wParam == VK_SPACE && type != BS_GROUPBOX && !s->tracking) {
            s->spaceDown = true;
            SetPushed(hwnd, *s, true);
            return 0;
        }
        return DefWindowProc(hwnd, message, wParam, lParam);
    case WM_KEYUP:
        if (wParam == VK_SPACE && s->spaceDown) {
            s->spaceDown = false;
            SetPushed(hwnd, *s, false);
            Click(hwnd, *s);
            return 0;
        }
        return DefWindowProc(hwnd, message, wParam, lParam);
    case WM_CHAR:
        return 0;

    case BM_GETCHECK:
        return static_cast<LRESULT>(s->check);
    case BM_SETCHECK: {
        // Only three-state boxes take the grayed state 2.
        const bool threeState = type == BS_3STATE || type == BS_AUTO3STATE;
        const UINT check = threeState ? (wParam > 2 ? 2 : wParam) : (wParam ? 1 : 0);
        if (s->check != check) {
            s->check = check;
            Redraw(hwnd);
        }
        return 0;
    }
    case BM_GETSTATE:
        return static_cast<LRESULT>(s->check | (s->pushed ? 0x0004 : 0) | (s->focused ? 0x0008 : 0));
    case BM_SETSTATE:
        SetPushed(hwnd, *s, wParam != 0);
        return 0;
    case BM_SETSTYLE: {
        const DWORD style = (StyleOf(hwnd) & ~0x0FUL) | (wParam & 0x0F);
        SetWindowLong(hwnd, GWL_STYLE, static_cast<LONG>(style));
        if (LOWORD(lParam)) Redraw(hwnd);
        return 0;
    }
    case kButtonClick:
        if (type != BS_GROUPBOX && IsWindowEnabled(hwnd)) Click(hwnd, *s);
        return 0;
    default:
        return DefWindowProc(hwnd, message, wParam, lParam);
    }
}

}  // namespace dw::controls

#include "controls/button.h"

#include "controls/control_messages.h"
#include "controls/control_support.h"
#include "controls/glyphs.h"
#include "ctl3d/kit.h"
#include "dialogs/dialog_focus.h"

namespace dw::controls {
namespace {

struct ButtonState {
    UINT check = 0;          // 0 clear, 1 checked, 2 grayed (three-state)
    bool pushed = false;     // drawn pressed in
    bool focused = false;
    bool tracking = false;   // the mouse is held down on it
    bool spaceDown = false;  // Space is held down on it
    HFONT font = 0;
};

std::shared_ptr<ButtonState> State(HWND hwnd)
{
    return StateOf<ButtonState>(hwnd, ButtonProc);
}

DWORD StyleOf(HWND hwnd)
{
    return static_cast<DWORD>(GetWindowLong(hwnd, GWL_STYLE));
}

bool IsPush(UINT type)
{
    return type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON;
}

bool IsRadio(UINT type)
{
    return type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON;
}

void Redraw(HWND hwnd)
{
    InvalidateRect(hwnd, nullptr, FALSE);
}

// ---- Painting ------------------------------------------------------------------------------

RECT Inset(RECT r, int by)
{
    InflateRect(&r, -by, -by);
    return r;
}

void PaintPushButton(HWND hwnd, HDC hdc, const ButtonState& s, UINT type)
{
    RECT client;
    GetClientRect(hwnd, &client);
    const HBRUSH background = ControlColors(hwnd, hdc, CTLCOLOR_BTN);
    FillRect(hdc, &client, background);
    const COLORREF frame = GetSysColor(COLOR_WINDOWFRAME);
    const int w = client.right;
    const int h = client.bottom;
    if (w < 3 || h < 3) return;
    // The black outline with its corners cut, and a second one inside for the default button.
    FillColor(hdc, RECT{1, 0, static_cast<int16_t>(w - 1), 1}, frame);
    FillColor(hdc, RECT{1, static_cast<int16_t>(h - 1), static_cast<int16_t>(w - 1), static_cast<int16_t>(h)}, frame);
    FillColor(hdc, RECT{0, 1, 1, static_cast<int16_t>(h - 1)}, frame);
    FillColor(hdc, RECT{static_cast<int16_t>(w - 1), 1, static_cast<int16_t>(w), static_cast<int16_t>(h - 1)}, frame);
    int border = 1;
    if (type == BS_DEFPUSHBUTTON) {
        FrameColor(hdc, Inset(client, 1), frame);
        border = 2;
    }
    const RECT face = Inset(client, border);
    FillColor(hdc, face, GetSysColor(COLOR_BTNFACE));
    const COLORREF shadow = GetSysColor(COLOR_BTNSHADOW);
    const COLORREF light = GetSysColor(COLOR_BTNHIGHLIGHT);
    int shift = 0;
    if (s.pushed) {
        FillColor(hdc, RECT{face.left, face.top, face.right, static_cast<int16_t>(face.top + 1)}, shadow);
        FillColor(hdc, RECT{face.left, face.top, static_cast<int16_t>(face.left + 1), face.bottom}, shadow);
        shift = 1;
    } else {
        FillColor(hdc, RECT{face.left, face.top, static_cast<int16_t>(face.right - 1), static_cast<int16_t>(face.top + 1)}, light);
        FillColor(hdc, RECT{face.left, face.top, static_cast<int16_t>(face.left + 1), static_cast<int16_t>(face.bottom - 1)}, light);
        for (int i = 1; i <= 2; ++i) {
            FillColor(hdc, RECT{static_cast<int16_t>(face.left + i - 1), static_cast<int16_t>(face.bottom - i), face.right, static_cast<int16_t>(face.bottom - i + 1)}, shadow);
            FillColor(hdc, RECT{static_cast<int16_t>(face.right - i), static_cast<int16_t>(face.top + i - 1), static_cast<int16_t>(face.right - i + 1), face.bottom}, shadow);
        }
    }
    const std::string text = WindowTextOf(hwnd);
    RECT textRect = face;
    OffsetRect(&textRect, shift, shift);
    SetTextColor(hdc, GetSysColor(COLOR_BTNTEXT));
    DrawControlText(hwnd, hdc, text.c_str(), textRect, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    if (s.focused && !text.empty()) {
        RECT measure = textRect;
        DrawText(hdc, text.c_str(), -1, &measure, DT_CALCRECT | DT_SINGLELINE);
        const int tw = measure.right - measure.left;
        const int th = measure.bottom - measure.top;
        RECT focus;
        focus.left = static_cast<int16_t>(textRect.left + (textRect.right - textRect.left - tw) / 2 - 2);
        focus.top = static_cast<int16_t>(textRect.top + (textRect.bottom - textRect.top - th) / 2 - 1);
        focus.right = static_cast<int16_t>(focus.left + tw + 4);
        focus.bottom = static_cast<int16_t>(focus.top + th + 2);
        IntersectRect(&focus, &focus, &face);
        DrawFocusRect(hdc, &focus);
    }
}

void PaintCheckOrRadio(HWND hwnd, HDC hdc, const ButtonState& s, UINT type, DWORD style)
{
    RECT client;
    GetClientRect(hwnd, &client);
    const HBRUSH background = ControlColors(hwnd, hdc, CTLCOLOR_BTN);
    FillRect(hdc, &client, background);
    const bool radio = IsRadio(type);
    const ctl3d::Glyph glyph = radio ? ctl3d::Glyph::RadioButton : ctl3d::Glyph::CheckBox;
    const int size = ctl3d::GlyphSize(glyph);
    const bool leftText = (style & BS_LEFTTEXT) != 0;
    const int boxX = leftText ? client.right - size : 0;
    const int boxY = (client.bottom - size) / 2;
    const ctl3d::GlyphState glyphState{s.check, s.pushed, !IsWindowEnabled(hwnd)};
    const bool drawn3d = ctl3d::ControlIsThreeD(hwnd) &&
                         ctl3d::DrawGlyph(GetParent(hwnd), hdc, boxX, boxY, glyph, glyphState);
    if (!drawn3d) {
        if (radio) DrawPlainRadio(hdc, boxX, boxY, glyphState);
        else DrawPlainCheckBox(hdc, boxX, boxY, glyphState);
    }
    RECT textRect = client;
    constexpr int kGap = 4;
    if (leftText) textRect.right = static_cast<int16_t>(boxX - kGap);
    else textRect.left = static_cast<int16_t>(size + kGap);
    const std::string text = WindowTextOf(hwnd);
    const UINT format = DT_VCENTER | DT_SINGLELINE | (leftText ? DT_RIGHT : DT_LEFT);
    DrawControlText(hwnd, hdc, text.c_str(), textRect, format);
    if (s.focused && !text.empty()) {
        RECT measure = textRect;
        DrawText(hdc, text.c_str(), -1, &measure, DT_CALCRECT | DT_SINGLELINE);
        const int tw = measure.right - measure.left;
        const int th = measure.bottom - measure.top;
        RECT focus;
        focus.left = static_cast<int16_t>((leftText ? textRect.right - tw : textRect.left) - 1);
        focus.top = static_cast<int16_t>(textRect.top + (textRect.bottom - textRect.top - th) / 2 - 1);
        focus.right = static_cast<int16_t>(focus.left + tw + 2);
        focus.bottom = static_cast<int16_t>(focus.top + th + 2);
        IntersectRect(&focus, &focus, &client);
        DrawFocusRect(hdc, &focus);
    }
}

void PaintGroupBox(HWND hwnd, HDC hdc)
{
    RECT client;
    GetClientRect(hwnd, &client);
    const HBRUSH background = ControlColors(hwnd, hdc, CTLCOLOR_BTN);
    TEXTMETRIC tm{};
    GetTextMetrics(hdc, &tm);
    RECT frame = client;
    frame.top = static_cast<int16_t>(tm.tmHeight / 2);
    if (ctl3d::ControlIsThreeD(hwnd)) ctl3d::DrawEtchedFrame(hdc, frame);
    else FrameColor(hdc, frame, GetSysColor(COLOR_WINDOWFRAME));
    const std::string text = WindowTextOf(hwnd);
    if (text.empty()) return;
    RECT textRect{0, 0, client.right, static_cast<int16_t>(tm.tmHeight)};
    DrawText(hdc, text.c_str(), -1, &textRect, DT_CALCRECT | DT_SINGLELINE);
    const int indent = tm.tmAveCharWidth > 0 ? tm.tmAveCharWidth : 8;
    OffsetRect(&textRect, indent, 0);
    RECT behind = textRect;
    behind.left -= 2;
    behind.right += 2;
    IntersectRect(&behind, &behind, &client);
    FillRect(hdc, &behind, background);
    DrawControlText(hwnd, hdc, text.c_str(), textRect, DT_LEFT | DT_SINGLELINE);
}

void Paint(HWND hwnd, HDC hdc, const ButtonState& s)
{
    const DWORD style = StyleOf(hwnd);
    const UINT type = ButtonType(style);
    const Selected font(hdc, FontOrSystem(s.font));
    if (IsPush(type)) PaintPushButton(hwnd, hdc, s, type);
    else if (type == BS_GROUPBOX) PaintGroupBox(hwnd, hdc);
    else PaintCheckOrRadio(hwnd, hdc, s, type, style);
}

// ---- Behaviour -----------------------------------------------------------------------------

// Checks an automatic radio button and clears the others of its group: the siblings from the
// last WS_GROUP control at or before it up to the next WS_GROUP control.
void CheckInGroup(HWND hwnd)
{
    const HWND parent = GetParent(hwnd);
    user::Window* parentWindow = user::Find(parent);
    if (!parentWindow) return;
    const std::vector<HWND> siblings = parentWindow->children;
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
        Paint(hwnd, paint.dc(), *s);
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
        if (IsPush(type)) dialogs::OnPushButtonFocus(hwnd, hwnd);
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
        if (IsPush(type)) dialogs::OnPushButtonFocus(hwnd, static_cast<HWND>(wParam));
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

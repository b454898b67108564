/*
 * Runs static controls: text, icons, filled rectangles and frames, told apart by the low four bits
 * of the window style. StaticProc finds or creates the window's StaticState and hands each message
 * to a small handler. The handlers for creation, icon and font change that state, and painting
 * reads it; the text stays with the window and is read afresh at each paint. Changes only
 * invalidate, leaving the drawing to the next WM_PAINT.
 */
#include "platform/controls/internal/static_control.h"

#include "platform/controls/control_support.h"
#include "platform/ctl3d/kit.h"

namespace dw::controls {
namespace {

struct StaticState {
    HICON icon = 0;
    HFONT font = 0;
};

UINT StaticType(HWND hwnd) { return static_cast<UINT>(GetWindowLong(hwnd, GWL_STYLE) & 0x0F); }

void FitToIcon(HWND hwnd) {
    SetWindowPos(hwnd, 0, 0, 0, GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON),
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// An icon static names its icon in its text: a resource name, or "#" and a number.
void LoadNamedIcon(HWND hwnd, StaticState& s) {
    const std::string name = WindowTextOf(hwnd);
    // Without a name, or when the load fails, the icon stays 0 and the control keeps the size it
    // was created with.
    if (name.empty()) return;
    s.icon = LoadIcon(static_cast<HINSTANCE>(GetWindowWord(hwnd, GWW_HINSTANCE)), name.c_str());
    if (s.icon) FitToIcon(hwnd);
}

UINT TextFormat(DWORD style) {
    UINT format = 0;
    switch (style & 0x0F) {
    case SS_CENTER: format = DT_CENTER | DT_WORDBREAK | DT_EXPANDTABS; break;
    case SS_RIGHT: format = DT_RIGHT | DT_WORDBREAK | DT_EXPANDTABS; break;
    case SS_SIMPLE: format = DT_LEFT | DT_SINGLELINE; break;
    // Only the wrapping goes: without DT_SINGLELINE, line breaks in the text still start new
    // lines.
    case SS_LEFTNOWORDWRAP: format = DT_LEFT | DT_EXPANDTABS; break;
    default: format = DT_LEFT | DT_WORDBREAK | DT_EXPANDTABS; break;
    }
    // SS_NOPREFIX lies outside the low four bits, so it combines with each of the alignments
    // above.
    if (style & SS_NOPREFIX) format |= DT_NOPREFIX;
    return format;
}

void PaintRectOrFrame(HWND hwnd, HDC hdc, UINT type, const RECT& client) {
    const bool threeD = ctl3d::ControlIsThreeD(hwnd);
    switch (type) {
    case SS_BLACKRECT: FillColor(hdc, client, GetSysColor(threeD ? COLOR_BTNSHADOW : COLOR_WINDOWFRAME)); break;
    case SS_GRAYRECT: FillColor(hdc, client, GetSysColor(threeD ? COLOR_BTNFACE : COLOR_BACKGROUND)); break;
    case SS_WHITERECT: FillColor(hdc, client, GetSysColor(threeD ? COLOR_BTNHIGHLIGHT : COLOR_WINDOW)); break;
    case SS_BLACKFRAME:
        if (threeD) ctl3d::DrawSunkenFrame(hdc, client);
        else FrameColor(hdc, client, GetSysColor(COLOR_WINDOWFRAME));
        break;
    case SS_GRAYFRAME:
        if (threeD) ctl3d::DrawEtchedFrame(hdc, client);
        else FrameColor(hdc, client, GetSysColor(COLOR_BACKGROUND));
        break;
    case SS_WHITEFRAME:
        // The colours go in the opposite order to DrawSunkenFrame's, so this edge looks raised
        // instead of sunken.
        if (threeD) DrawEdge1(hdc, client, GetSysColor(COLOR_BTNHIGHLIGHT), GetSysColor(COLOR_BTNSHADOW));
        else FrameColor(hdc, client, GetSysColor(COLOR_WINDOW));
        break;
    default: break;
    }
}

void Paint(HWND hwnd, HDC hdc, const StaticState& s) {
    RECT client;
    GetClientRect(hwnd, &client);
    const DWORD style = static_cast<DWORD>(GetWindowLong(hwnd, GWL_STYLE));
    const UINT type = style & 0x0F;
    // Relies on the six rectangle and frame styles having consecutive values. They take their
    // colours from the system alone and return before ControlColors is asked for a brush.
    if (type >= SS_BLACKRECT && type <= SS_WHITEFRAME) {
        PaintRectOrFrame(hwnd, hdc, type, client);
        return;
    }
    const HBRUSH background = ControlColors(hwnd, hdc, CTLCOLOR_STATIC);
    // The background is filled here because WM_ERASEBKGND is answered without drawing.
    FillRect(hdc, &client, background);
    if (type == SS_ICON) {
        if (s.icon) DrawIcon(hdc, 0, 0, s.icon);
        return;
    }
    const Selected font(hdc, FontOrSystem(s.font));
    const std::string text = WindowTextOf(hwnd);
    DrawControlText(hwnd, hdc, text.c_str(), client, TextFormat(style));
}

LRESULT OnCreate(HWND hwnd, StaticState& s) {
    if (StaticType(hwnd) == SS_ICON) LoadNamedIcon(hwnd, s);
    return 0;
}

LRESULT OnNcDestroy(HWND hwnd, WPARAM wParam, LPARAM lParam) {
    DropState(hwnd);
    return DefWindowProc(hwnd, WM_NCDESTROY, wParam, lParam);
}

LRESULT OnPaint(HWND hwnd, const StaticState& s) {
    PaintScope paint(hwnd);
    Paint(hwnd, paint.dc(), s);
    ctl3d::PaintEdgesOnto(hwnd, paint.dc());
    return 0;
}

LRESULT OnSetFont(HWND hwnd, StaticState& s, WPARAM wParam, LPARAM lParam) {
    s.font = static_cast<HFONT>(wParam);
    // The low word of lParam is the sender's redraw flag; MakeControls passes FALSE while the
    // dialog is still hidden.
    if (LOWORD(lParam)) InvalidateRect(hwnd, nullptr, FALSE);
    return 0;
}

LRESULT OnSetText(HWND hwnd, WPARAM wParam, LPARAM lParam) {
    // The default procedure stores the new text first, so the repaint that follows reads it.
    const LRESULT result = DefWindowProc(hwnd, WM_SETTEXT, wParam, lParam);
    InvalidateRect(hwnd, nullptr, FALSE);
    return result;
}

LRESULT OnEnable(HWND hwnd) {
    InvalidateRect(hwnd, nullptr, FALSE);
    return 0;
}

// Gives back the icon shown before.
LRESULT OnSetIcon(HWND hwnd, StaticState& s, WPARAM wParam) {
    const HICON old = s.icon;
    s.icon = static_cast<HICON>(wParam);
    // Clearing the icon with 0 leaves the control at its present size.
    if (s.icon) FitToIcon(hwnd);
    InvalidateRect(hwnd, nullptr, FALSE);
    return old;
}

}  // namespace

LRESULT StaticProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    std::shared_ptr<StaticState> s = StateOf<StaticState>(hwnd, StaticProc);
    // The state is made on the first message, whichever that is, but not for WM_NCDESTROY, where
    // it would be made for a window about to vanish. The local shared_ptr keeps the state alive
    // until the handler returns, even after DropState.
    if (!s && message != WM_NCDESTROY) s = CreateState<StaticState>(hwnd);
    if (!s) return DefWindowProc(hwnd, message, wParam, lParam);

    switch (message) {
    case WM_CREATE: return OnCreate(hwnd, *s);
    case WM_NCDESTROY: return OnNcDestroy(hwnd, wParam, lParam);
    // Mouse input falls through to the window beneath, so a label does not take clicks.
    case WM_NCHITTEST: return HTTRANSPARENT;
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: return OnPaint(hwnd, *s);
    case WM_SETFONT: return OnSetFont(hwnd, *s, wParam, lParam);
    case WM_GETFONT: return s->font;
    case WM_SETTEXT: return OnSetText(hwnd, wParam, lParam);
    case WM_ENABLE: return OnEnable(hwnd);
    case WM_GETDLGCODE: return DLGC_STATIC;
    case STM_SETICON: return OnSetIcon(hwnd, *s, wParam);
    case STM_GETICON: return s->icon;
    default: return DefWindowProc(hwnd, message, wParam, lParam);
    }
}

}  // namespace dw::controls

#include "controls/control_support.h"

#include "user/metrics.h"

namespace dw::controls {

void DropState(HWND hwnd)
{
    if (user::Window* window = user::Find(hwnd)) window->internal.reset();
}

void NotifyParent(HWND control, WORD code)
{
    const HWND parent = GetParent(control);
    if (!parent) return;
    SendMessage(parent, WM_COMMAND, static_cast<WPARAM>(GetDlgCtrlID(control)),
                MAKELONG(control, code));
}

HBRUSH DefaultControlColors(HDC hdc, int ctlType)
{
    SetTextColor(hdc, GetSysColor(COLOR_WINDOWTEXT));
    SetBkColor(hdc, GetSysColor(COLOR_WINDOW));
    if (ctlType == CTLCOLOR_SCROLLBAR) return user::SystemColorBrush(COLOR_SCROLLBAR);
    return user::SystemColorBrush(COLOR_WINDOW);
}

HBRUSH ControlColors(HWND control, HDC hdc, int ctlType)
{
    const HWND parent = GetParent(control);
    HBRUSH brush = 0;
    if (parent) {
        brush = static_cast<HBRUSH>(
            SendMessage(parent, WM_CTLCOLOR, static_cast<WPARAM>(hdc), MAKELONG(control, ctlType)));
    }
    return brush ? brush : DefaultControlColors(hdc, ctlType);
}

HFONT FontOrSystem(HFONT font)
{
    return font ? font : static_cast<HFONT>(GetStockObject(SYSTEM_FONT));
}

void FillColor(HDC hdc, const RECT& rect, COLORREF color)
{
    const HBRUSH brush = CreateSolidBrush(color);
    FillRect(hdc, &rect, brush);
    DeleteObject(brush);
}

void FrameColor(HDC hdc, const RECT& rect, COLORREF color)
{
    const HBRUSH brush = CreateSolidBrush(color);
    FrameRect(hdc, &rect, brush);
    DeleteObject(brush);
}

void DrawEdge1(HDC hdc, const RECT& r, COLORREF topLeft, COLORREF bottomRight)
{
    if (r.right - r.left < 1 || r.bottom - r.top < 1) return;
    FillColor(hdc, RECT{r.left, r.top, r.right, static_cast<int16_t>(r.top + 1)}, topLeft);
    FillColor(hdc, RECT{r.left, r.top, static_cast<int16_t>(r.left + 1), r.bottom}, topLeft);
    FillColor(hdc, RECT{r.left, static_cast<int16_t>(r.bottom - 1), r.right, r.bottom}, bottomRight);
    FillColor(hdc, RECT{static_cast<int16_t>(r.right - 1), r.top, r.right, r.bottom}, bottomRight);
}

}  // namespace dw::controls

namespace dw::controls {

void DrawControlText(HWND hwnd, HDC hdc, LPCSTR text, RECT rect, UINT format)
{
    const COLORREF old = IsWindowEnabled(hwnd) ? GetTextColor(hdc)
                                               : SetTextColor(hdc, GetSysColor(COLOR_GRAYTEXT));
    const int mode = SetBkMode(hdc, TRANSPARENT);
    DrawText(hdc, text, -1, &rect, format);
    SetBkMode(hdc, mode);
    SetTextColor(hdc, old);
}

std::string WindowTextOf(HWND hwnd)
{
    const int length = GetWindowTextLength(hwnd);
    std::string text(static_cast<size_t>(length) + 1, '\0');
    const int got = GetWindowText(hwnd, text.data(), length + 1);
    text.resize(static_cast<size_t>(got < 0 ? 0 : got));
    return text;
}

}  // namespace dw::controls

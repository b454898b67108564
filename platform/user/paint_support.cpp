/*
 * Draws solid fills, frames and edges, each call making its own brush and deleting it after use,
 * and supplies the colours and brush that answer WM_CTLCOLOR.
 */
#include "platform/user/paint_support.h"

#include "platform/user/metrics.h"

namespace dw::user {

HBRUSH DefaultControlColors(HDC hdc, int ctlType) {
    SetTextColor(hdc, GetSysColor(COLOR_WINDOWTEXT));
    SetBkColor(hdc, GetSysColor(COLOR_WINDOW));
    if (ctlType == CTLCOLOR_SCROLLBAR) return SystemColorBrush(COLOR_SCROLLBAR);
    return SystemColorBrush(COLOR_WINDOW);
}

void FillColor(HDC hdc, const RECT& rect, COLORREF color) {
    const HBRUSH brush = CreateSolidBrush(color);
    FillRect(hdc, &rect, brush);
    DeleteObject(brush);
}

void FrameColor(HDC hdc, const RECT& rect, COLORREF color) {
    const HBRUSH brush = CreateSolidBrush(color);
    FrameRect(hdc, &rect, brush);
    DeleteObject(brush);
}

void DrawEdge1(HDC hdc, const RECT& r, COLORREF topLeft, COLORREF bottomRight) {
    // A rectangle one pixel wide or high is still drawn; there the bottomRight fills cover the
    // topLeft ones.
    if (r.right - r.left < 1 || r.bottom - r.top < 1) return;
    FillColor(hdc, RECT{r.left, r.top, r.right, static_cast<int16_t>(r.top + 1)}, topLeft);
    FillColor(hdc, RECT{r.left, r.top, static_cast<int16_t>(r.left + 1), r.bottom}, topLeft);
    // Drawn after the topLeft sides, so the shared corners end in bottomRight: in 0,0,10,10 this
    // fill of row 9 also takes column 0.
    FillColor(hdc, RECT{r.left, static_cast<int16_t>(r.bottom - 1), r.right, r.bottom}, bottomRight);
    FillColor(hdc, RECT{static_cast<int16_t>(r.right - 1), r.top, r.right, r.bottom}, bottomRight);
}

}  // namespace dw::user

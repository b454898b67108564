/*
 * Holds the steps the controls share for talking to their parent, choosing colours and font, and
 * handling their caption. DrawControlText puts the DC's text colour and background mode back, so
 * callers can go on drawing with the colours the parent chose.
 */
#include "platform/controls/control_support.h"

namespace dw::controls {

// SendMessage returns only after the parent has handled the code, and the parent may have
// destroyed the control by then.
void NotifyParent(HWND control, WORD code) {
    const HWND parent = GetParent(control);
    if (!parent) return;
    SendMessage(parent, WM_COMMAND, static_cast<WPARAM>(GetDlgCtrlID(control)), MAKELONG(control, code));
}

HBRUSH ControlColors(HWND control, HDC hdc, int ctlType) {
    const HWND parent = GetParent(control);
    HBRUSH brush = 0;
    if (parent) {
        brush =
            static_cast<HBRUSH>(SendMessage(parent, WM_CTLCOLOR, static_cast<WPARAM>(hdc), MAKELONG(control, ctlType)));
    }
    return brush ? brush : DefaultControlColors(hdc, ctlType);
}

HFONT FontOrSystem(HFONT font) { return font ? font : static_cast<HFONT>(GetStockObject(SYSTEM_FONT)); }

}  // namespace dw::controls

namespace dw::controls {

void DrawControlText(HWND hwnd, HDC hdc, LPCSTR text, RECT rect, UINT format) {
    // Either branch yields the colour to restore, as SetTextColor returns the one it replaces.
    const COLORREF old = IsWindowEnabled(hwnd) ? GetTextColor(hdc) : SetTextColor(hdc, GetSysColor(COLOR_GRAYTEXT));
    const int mode = SetBkMode(hdc, TRANSPARENT);
    DrawText(hdc, text, -1, &rect, format);
    SetBkMode(hdc, mode);
    SetTextColor(hdc, old);
}

std::string WindowTextOf(HWND hwnd) {
    const int length = GetWindowTextLength(hwnd);
    // One byte more than the length leaves space for the terminator, which the resize then cuts
    // off.
    std::string text(static_cast<size_t>(length) + 1, '\0');
    const int got = GetWindowText(hwnd, text.data(), length + 1);
    text.resize(static_cast<size_t>(got < 0 ? 0 : got));
    return text;
}

}  // namespace dw::controls

// Painting steps the system's own window classes share (the controls, the 3-D kit, the help
// window, the dialog manager): scopes around a DC, solid-colour drawing, and the default colours
// of WM_CTLCOLOR.
#pragma once

#include "win16/gdi.h"
#include "win16/user.h"

namespace dw::user {

// BeginPaint and EndPaint around one WM_PAINT.
class PaintScope {
public:
    explicit PaintScope(HWND hwnd) : hwnd_(hwnd) { hdc_ = BeginPaint(hwnd, &ps_); }
    ~PaintScope() { EndPaint(hwnd_, &ps_); }
    PaintScope(const PaintScope&) = delete;
    PaintScope& operator=(const PaintScope&) = delete;
    HDC dc() const { return hdc_; }

private:
    HWND hwnd_;
    PAINTSTRUCT ps_{};
    HDC hdc_ = 0;
};

// GetDC and ReleaseDC around drawing outside WM_PAINT.
class WindowDc {
public:
    explicit WindowDc(HWND hwnd) : hwnd_(hwnd), hdc_(GetDC(hwnd)) {}
    ~WindowDc() { ReleaseDC(hwnd_, hdc_); }
    WindowDc(const WindowDc&) = delete;
    WindowDc& operator=(const WindowDc&) = delete;
    HDC dc() const { return hdc_; }

private:
    HWND hwnd_;
    HDC hdc_;
};

// Selects an object into a DC for the length of a scope.
class Selected {
public:
    Selected(HDC hdc, HGDIOBJ object) : hdc_(hdc), old_(SelectObject(hdc, object)) {}
    ~Selected() { SelectObject(hdc_, old_); }
    Selected(const Selected&) = delete;
    Selected& operator=(const Selected&) = delete;

private:
    HDC hdc_;
    HGDIOBJ old_;
};

// The Windows defaults for WM_CTLCOLOR: window text on the window colour, the scroll bar
// colour for scroll bars.
HBRUSH DefaultControlColors(HDC hdc, int ctlType);

// Small drawing steps in solid colours.
void FillColor(HDC hdc, const RECT& rect, COLORREF color);
void FrameColor(HDC hdc, const RECT& rect, COLORREF color);
// A one-pixel edge just inside `rect`: `topLeft` on the top and left sides, `bottomRight`
// on the bottom and right sides (white over grey looks raised, grey over white sunken).
void DrawEdge1(HDC hdc, const RECT& rect, COLORREF topLeft, COLORREF bottomRight);

}  // namespace dw::user

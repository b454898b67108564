// What every built-in control needs: its state kept with its window, notifications to the
// parent, the parent's colours, and painting in the control's font.
#pragma once

#include <memory>
#include <string>

#include "user/window.h"
#include "win16/gdi.h"
#include "win16/user.h"

namespace dw::controls {

// The state a control keeps with its window (the window record's built-in state). Null when
// `hwnd` is not a window of the class whose procedure is `classProc`, or has no state yet.
// Callers hold the returned pointer across calls that may destroy the window.
template <class State>
std::shared_ptr<State> StateOf(HWND hwnd, WNDPROC classProc)
{
    user::Window* window = user::Find(hwnd);
    if (!window || !window->windowClass || window->windowClass->info.lpfnWndProc != classProc)
        return nullptr;
    return std::static_pointer_cast<State>(window->internal);
}

template <class State>
std::shared_ptr<State> CreateState(HWND hwnd)
{
    user::Window* window = user::Find(hwnd);
    if (!window) return nullptr;
    auto state = std::make_shared<State>();
    window->internal = state;
    return state;
}

void DropState(HWND hwnd);

// WM_COMMAND(id, MAKELONG(control, code)) to the control's parent.
void NotifyParent(HWND control, WORD code);

// Asks the parent for the control's colours with WM_CTLCOLOR; when the parent leaves it to
// the default, the Windows defaults are set in `hdc` and their brush returned.
HBRUSH ControlColors(HWND control, HDC hdc, int ctlType);
// The Windows defaults for WM_CTLCOLOR: window text on the window colour, the scroll bar
// colour for scroll bars.
HBRUSH DefaultControlColors(HDC hdc, int ctlType);

// The control's font (WM_SETFONT), the system font when none was set.
HFONT FontOrSystem(HFONT font);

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

// Small drawing steps in solid colours.
void FillColor(HDC hdc, const RECT& rect, COLORREF color);
void FrameColor(HDC hdc, const RECT& rect, COLORREF color);
// A one-pixel edge just inside `rect`: `topLeft` on the top and left sides, `bottomRight`
// on the bottom and right sides (white over grey looks raised, grey over white sunken).
void DrawEdge1(HDC hdc, const RECT& rect, COLORREF topLeft, COLORREF bottomRight);

}  // namespace dw::controls

namespace dw::controls {

// Text in the control's colours: grey when the control is disabled. `format` takes DrawText
// flags; the background is left alone.
void DrawControlText(HWND hwnd, HDC hdc, LPCSTR text, RECT rect, UINT format);
// The control's window text.
std::string WindowTextOf(HWND hwnd);

}  // namespace dw::controls

// Creating windows.
#include <memory>

#include "platform/user/classes.h"
#include "platform/user/metrics.h"
#include "platform/user/internal/window.h"
#include "platform/user/internal/window_state.h"
#include "platform/user/internal/zorder.h"
#include "win16/kernel.h"

namespace dw::user {

namespace {

int16_t S(int value) { return static_cast<int16_t>(value); }

// CW_USEDEFAULT gives a top-level window a place and size of the system's choosing; a child
// gets 0.
void ApplyDefaults(bool child, int& x, int& y, int& width, int& height) {
    // x alone decides for both coordinates, and y is then ignored; width does the same for height.
    // On a 640 by 480 screen a top-level window gets place 40, 30 and size 480 by 360.
    if (x == CW_USEDEFAULT) {
        x = child ? 0 : ScreenWidth() / 16;
        y = child ? 0 : ScreenHeight() / 16;
    }
    if (width == CW_USEDEFAULT) {
        width = child ? 0 : ScreenWidth() * 3 / 4;
        height = child ? 0 : ScreenHeight() * 3 / 4;
    }
}

}  // namespace

}  // namespace dw::user

using namespace dw::user;

// Builds the record, links it into the tree, then sends WM_NCCREATE, WM_CREATE, WM_SIZE and
// WM_MOVE before showing it. Each message runs program code that may destroy the window, so the
// handle is looked up again after each and the result is 0 if it is gone.
HWND CreateWindowEx(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y, int width,
                    int height, HWND parent, HMENU menu, HINSTANCE hInstance, void* param) {
    WindowClass* cls = Classes().find(className, hInstance);
    if (!cls) return 0;
    // The desktop as parent counts as none, so a WS_CHILD window asked for there is refused below.
    if (parent == WindowTable::kDesktop) parent = 0;
    const bool child = (style & WS_CHILD) != 0;
    if (child && !Find(parent)) return 0;
    if (!child && parent && !Find(parent)) return 0;
    // An overlapped window always has a caption.
    if (!child && !(style & WS_POPUP)) style |= WS_CAPTION | WS_CLIPSIBLINGS;
    ApplyDefaults(child, x, y, width, height);

    auto window = std::make_unique<Window>();
    window->windowClass = cls;
    window->proc = cls->info.lpfnWndProc;
    // Kept off until ShowWindowNow, which would otherwise take the window for shown already and
    // skip WM_SHOWWINDOW and the painting.
    window->style = style & ~WS_VISIBLE;
    window->exStyle = exStyle;
    window->instance = hInstance;
    window->parent = child ? parent : 0;
    // Only top-level windows own others: a child given as parent is replaced by the top-level
    // window above it.
    window->owner = child ? 0 : TopLevelOf(parent);
    window->id = child ? menu : 0;
    window->rect = RECT{S(x), S(y), S(x + width), S(y + height)};
    window->extra.assign(static_cast<size_t>(cls->info.cbWndExtra), 0);
    // The record has moved into the table; from here on only the handle is used.
    const HWND hwnd = Windows().add(std::move(window));
    if (!hwnd) return 0;
    ++cls->windows;
    // Linked before the first message, so that the window procedure already finds it among its
    // relatives.
    if (child) {
        Find(parent)->children.push_back(hwnd);  // the bottom: creation order is z-order
    } else {
        InsertTopLevel(hwnd);
    }

    // Carries the size and place after defaults, and the style with WS_VISIBLE as asked for, which
    // the record does not have yet.
    CREATESTRUCT cs{};
    cs.lpCreateParams = param;
    cs.hInstance = hInstance;
    cs.hMenu = menu;
    cs.hwndParent = parent;
    cs.cy = S(height);
    cs.cx = S(width);
    cs.y = S(y);
    cs.x = S(x);
    cs.style = static_cast<LONG>(style);
    cs.lpszName = windowName;
    cs.lpszClass = className;
    cs.dwExStyle = exStyle;
    // A refusal here frees the window with WM_NCDESTROY alone. A refusal of WM_CREATE goes through
    // DestroyWindow and its whole sequence.
    if (!SendMessage(hwnd, WM_NCCREATE, 0, static_cast<LPARAM>(FarAddress(&cs)))) {
        FreeWindowTree(hwnd);
        return 0;
    }
    if (!Find(hwnd)) return 0;
    if (SendMessage(hwnd, WM_CREATE, 0, static_cast<LPARAM>(FarAddress(&cs))) == -1) {
        DestroyWindow(hwnd);
        return 0;
    }
    if (!Find(hwnd)) return 0;
    SendMoveAndSize(hwnd);
    if ((style & WS_VISIBLE) && Find(hwnd)) ShowWindowNow(hwnd, !child);
    return Find(hwnd) ? hwnd : 0;
}

HWND CreateWindow(LPCSTR className, LPCSTR windowName, DWORD style, int x, int y, int width, int height, HWND parent,
                  HMENU menu, HINSTANCE hInstance, void* param) {
    return CreateWindowEx(0, className, windowName, style, x, y, width, height, parent, menu, hInstance, param);
}

// Showing, hiding, enabling.
#include "platform/user/internal/activation.h"
#include "platform/user/internal/input.h"
#include "platform/user/internal/painting.h"
#include "platform/user/internal/window.h"
#include "platform/user/internal/window_state.h"

namespace dw::user {

// WM_SHOWWINDOW goes out while the window still counts as hidden, and its handler may destroy the
// window. A window that is visible already skips all this and is at most activated.
void ShowWindowNow(HWND hwnd, bool activate) {
    Window* window = Find(hwnd);
    if (!window) return;
    if (!window->visible()) {
        SendMessage(hwnd, WM_SHOWWINDOW, TRUE, 0);
        window = Find(hwnd);
        if (!window) return;
        window->style |= WS_VISIBLE;
        InvalidateNonClient(hwnd);
        Invalidate(hwnd, nullptr, true);
        if (window->topLevel()) ScreenChanged();
        CursorShapeMayHaveChanged();
    }
    if (activate && window->topLevel()) Activate(hwnd, WA_ACTIVE);
}

// DestroyWindow and SetWindowPos pass false for notify and so hide without WM_SHOWWINDOW.
void HideWindowNow(HWND hwnd, bool notify) {
    Window* window = Find(hwnd);
    if (!window || !window->visible()) return;
    if (notify) {
        SendMessage(hwnd, WM_SHOWWINDOW, FALSE, 0);
        window = Find(hwnd);
        // The handler may have destroyed the window or hidden it itself; going on would do the
        // work twice.
        if (!window || !window->visible()) return;
    }
    window->style &= ~WS_VISIBLE;
    if (window->topLevel()) {
        ScreenChanged();
        // Comes after the visible bit is cleared, so that the window no longer counts as visible
        // when another one is picked.
        ActivateAnotherThan(hwnd);
    } else {
        InvalidateUnder(*window);
    }
    CursorShapeMayHaveChanged();
}

}  // namespace dw::user

using namespace dw::user;

// The result tells whether the window's own visible bit was set before, not whether the call
// worked.
BOOL ShowWindow(HWND hwnd, int cmdShow) {
    Window* window = Find(hwnd);
    if (!window || hwnd == WindowTable::kDesktop) return FALSE;
    const BOOL wasVisible = window->visible() ? TRUE : FALSE;
    switch (cmdShow) {
    case SW_HIDE: HideWindowNow(hwnd, true); break;
    case SW_SHOWNOACTIVATE:
    case SW_SHOWNA:
    case SW_SHOWMINIMIZED:
    case SW_MINIMIZE: ShowWindowNow(hwnd, false); break;
    // Commands not named above show and activate.
    default: ShowWindowNow(hwnd, true); break;
    }
    return wasVisible;
}

// Visible parents are needed too: a child with its own bit set inside a hidden window gives FALSE.
BOOL IsWindowVisible(HWND hwnd) {
    Window* window = Find(hwnd);
    return window && IsShowing(*window) ? TRUE : FALSE;
}

BOOL IsWindowEnabled(HWND hwnd) {
    Window* window = Find(hwnd);
    return window && window->enabled() ? TRUE : FALSE;
}

// Returns whether the window was disabled before.
BOOL EnableWindow(HWND hwnd, BOOL enable) {
    Window* window = Find(hwnd);
    if (!window) return FALSE;
    const BOOL wasDisabled = window->enabled() ? FALSE : TRUE;
    // Both sides read as "enabled": asked for and present. If they agree, nothing changes and no
    // WM_ENABLE is sent.
    if ((enable != 0) == (wasDisabled == FALSE)) return wasDisabled;
    if (enable) {
        window->style &= ~WS_DISABLED;
    } else {
        window->style |= WS_DISABLED;
        // A disabled window keeps neither the keyboard nor the mouse.
        FocusState& state = Focus();
        // Focus and capture are also taken from windows inside the disabled one, since these
        // cannot be reached either.
        if (state.focus && IsSelfOrDescendant(hwnd, state.focus)) SetFocus(0);
        if (state.capture && IsSelfOrDescendant(hwnd, state.capture)) state.capture = 0;
    }
    // Sent after the style has changed. Giving up the focus may have run program code, so the
    // window is looked up first.
    if (Find(hwnd)) SendMessage(hwnd, WM_ENABLE, enable ? TRUE : FALSE, 0);
    return wasDisabled;
}

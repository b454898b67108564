// Where windows are: moving and sizing, z-order, coordinates, hit testing.
#include "platform/user/internal/activation.h"
#include "platform/user/internal/input.h"
#include "platform/user/internal/nonclient.h"
#include "platform/user/internal/painting.h"
#include "platform/user/internal/window.h"
#include "platform/user/internal/window_state.h"
#include "platform/user/internal/zorder.h"

namespace dw::user {

namespace {
int16_t S(int value) { return static_cast<int16_t>(value); }
}  // namespace

// The position in WM_MOVE is that of the client area, in the coordinates of the parent's client
// area, or of the screen for a top-level window. WM_SIZE goes first and may end the window, hence
// the second lookup.
void SendMoveAndSize(HWND hwnd) {
    Window* window = Find(hwnd);
    if (!window) return;
    const RECT client = ClientRectInWindow(*window);
    SendMessage(hwnd, WM_SIZE, SIZE_RESTORED, MAKELONG(client.right - client.left, client.bottom - client.top));
    window = Find(hwnd);
    if (!window) return;
    SendMessage(hwnd, WM_MOVE, 0, MAKELONG(window->rect.left + client.left, window->rect.top + client.top));
}

// Changes the record, then surfaces and DCs, then marks what to repaint, and sends its messages
// last. An unchanged rectangle returns at once and sends nothing.
void PlaceWindow(HWND hwnd, const RECT& rect, bool repaint) {
    Window* window = Find(hwnd);
    if (!window || hwnd == WindowTable::kDesktop || EqualRect(&window->rect, &rect)) return;
    // Compared before the record is overwritten. From 10, 10, 110, 60 to 20, 10, 120, 60 the size
    // stays 100 by 50, so only WM_MOVE follows.
    const bool moved = rect.left != window->rect.left || rect.top != window->rect.top;
    const bool sized = rect.right - rect.left != window->width() || rect.bottom - rect.top != window->height();
    const bool showing = IsShowing(*window);
    // Must come before the new rectangle is stored: it uncovers the old place. The second call
    // further down does the same for the new place.
    if (!window->topLevel() && showing && repaint) InvalidateUnder(*window);
    window->rect = rect;
    if (window->topLevel()) {
        // A top-level window has a surface of its own size, so even a hidden one is resized here,
        // while a mere move only changes the screen.
        if (sized) ResizeSurface(hwnd);
        if (window->visible()) ScreenChanged();
    }
    RetargetDCs(hwnd);
    // A top-level window that only moved is not repainted, as its surface goes with it. A changed
    // size repaints even when repaint is false.
    if (showing && (sized || (!window->topLevel() && repaint))) {
        InvalidateNonClient(hwnd);
        Invalidate(hwnd, nullptr, true);
        if (!window->topLevel() && repaint) InvalidateUnder(*window);
    }
    if (showing) CursorShapeMayHaveChanged();
    const RECT client = ClientRectInWindow(*window);
    if (sized) {
        SendMessage(hwnd, WM_SIZE, SIZE_RESTORED, MAKELONG(client.right - client.left, client.bottom - client.top));
    }
    // The WM_SIZE handler may have destroyed the window.
    if (moved && (window = Find(hwnd)) != nullptr) {
        SendMessage(hwnd, WM_MOVE, 0, MAKELONG(window->rect.left + client.left, window->rect.top + client.top));
    }
}

// The deepest visible, enabled window under a screen point, children that answer
// WM_NCHITTEST with HTTRANSPARENT let the point through. A disabled top-level window is
// returned itself with HTERROR.
HWND WindowAtPoint(POINT point, int* hitTest) {
    int hit = HTNOWHERE;
    HWND found = 0;
    // The z-order runs from front to back, so the first visible window that holds the point wins.
    for (HWND top : Windows().zOrder()) {
        Window* window = Find(top);
        if (!window || !window->visible()) continue;
        const RECT bounds = WindowRectOnScreen(*window);
        if (!PtInRect(&bounds, point)) continue;
        found = top;
        break;
    }
    if (!found) {
        if (hitTest) *hitTest = HTNOWHERE;
        return 0;
    }
    if (!Find(found)->enabled()) {
        if (hitTest) *hitTest = HTERROR;
        return found;
    }
    const LPARAM where = MAKELONG(point.x, point.y);
    // Each round goes down one level, until the point leaves the client area or no child takes it.
    for (bool deeper = true; deeper;) {
        deeper = false;
        Window* window = Find(found);
        const RECT client = ClientRectOnScreen(*window);
        // Children are reached only through the client area; a point on the caption or border
        // stays with the window itself.
        if (!PtInRect(&client, point)) break;
        // A copy, because WM_NCHITTEST runs program code that may change the list.
        const std::vector<HWND> children = window->children;
        for (HWND childHandle : children) {
            Window* child = Find(childHandle);
            if (!child || !child->visible() || !child->enabled()) continue;
            const RECT bounds = WindowRectOnScreen(*child);
            if (!PtInRect(&bounds, point)) continue;
            const LRESULT childHit = SendMessage(childHandle, WM_NCHITTEST, 0, where);
            if (childHit == HTTRANSPARENT) continue;
            found = childHandle;
            // The child's answer is kept, so that it need not be asked again at the end.
            hit = static_cast<int>(childHit);
            deeper = true;
            break;
        }
    }
    if (!Find(found)) found = 0;
    // No child gave an answer, so the window found is asked itself.
    if (found && hit == HTNOWHERE) hit = static_cast<int>(SendMessage(found, WM_NCHITTEST, 0, where));
    if (hitTest) *hitTest = hit;
    return found;
}

}  // namespace dw::user

using namespace dw::user;

// The far edges are reckoned in int and then cut to 16 bits: x 300 with width 200 gives right 500.
void MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint) {
    PlaceWindow(hwnd, RECT{S(x), S(y), S(x + width), S(y + height)}, repaint != 0);
}

// Works in a fixed order: place and size, then z-order, then showing, hiding or activating. The
// placing may send messages, so the window is looked up again after it.
BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags) {
    Window* window = Find(hwnd);
    if (!window || hwnd == WindowTable::kDesktop) return FALSE;
    // Starting from the present rectangle lets either half be left out; with both SWP_NOMOVE and
    // SWP_NOSIZE it stays equal and PlaceWindow does nothing.
    RECT rect = window->rect;
    // Moving shifts all four edges and so keeps the size: 10, 10, 110, 60 moved to 30, 40 becomes
    // 30, 40, 130, 90. A new width of 50 then sets right to 80.
    if (!(flags & SWP_NOMOVE)) OffsetRect(&rect, x - rect.left, y - rect.top);
    if (!(flags & SWP_NOSIZE)) {
        rect.right = S(rect.left + cx);
        rect.bottom = S(rect.top + cy);
    }
    PlaceWindow(hwnd, rect, !(flags & SWP_NOREDRAW));
    if (!(window = Find(hwnd))) return FALSE;
    if (!(flags & SWP_NOZORDER)) {
        // The style bit has to change before BringToTop, which picks the band from it.
        if (insertAfter == HWND_TOPMOST && window->topLevel()) {
            window->exStyle |= WS_EX_TOPMOST;
            BringToTop(hwnd);
        } else if (insertAfter == HWND_NOTOPMOST && window->topLevel()) {
            window->exStyle &= ~WS_EX_TOPMOST;
            BringToTop(hwnd);
        } else if (insertAfter == HWND_TOP) {
            BringToTop(hwnd);
        } else if (insertAfter == HWND_BOTTOM) {
            SendToBottom(hwnd);
        } else {
            PlaceBelow(hwnd, insertAfter);
        }
    }
    // Children are never activated here, whatever the flags say.
    const bool activate = !(flags & SWP_NOACTIVATE) && window->topLevel();
    if (flags & SWP_SHOWWINDOW) {
        ShowWindowNow(hwnd, activate);
    } else if (flags & SWP_HIDEWINDOW) {
        // Hides without WM_SHOWWINDOW, unlike ShowWindow with SW_HIDE.
        HideWindowNow(hwnd, false);
    } else if (activate && window->visible()) {
        Activate(hwnd, WA_ACTIVE);
    }
    return TRUE;
}

void GetWindowRect(HWND hwnd, LPRECT rect) {
    Window* window = Find(hwnd);
    if (window && rect) *rect = WindowRectOnScreen(*window);
}

// The upper left corner is 0, 0 by definition, so only the size tells anything. An unknown window
// leaves the caller's rectangle as it was.
void GetClientRect(HWND hwnd, LPRECT rect) {
    Window* window = Find(hwnd);
    if (!window || !rect) return;
    const RECT client = ClientRectInWindow(*window);
    *rect = RECT{0, 0, S(client.right - client.left), S(client.bottom - client.top)};
}

// With the client area at 104, 123 on the screen, the point 5, 7 becomes 109, 130; ScreenToClient
// takes the same offset away again.
void ClientToScreen(HWND hwnd, LPPOINT point) {
    Window* window = Find(hwnd);
    if (!window || !point) return;
    const RECT client = ClientRectOnScreen(*window);
    point->x = S(point->x + client.left);
    point->y = S(point->y + client.top);
}

void ScreenToClient(HWND hwnd, LPPOINT point) {
    Window* window = Find(hwnd);
    if (!window || !point) return;
    const RECT client = ClientRectOnScreen(*window);
    point->x = S(point->x - client.left);
    point->y = S(point->y - client.top);
}

HWND WindowFromPoint(POINT point) { return WindowAtPoint(point, nullptr); }

/*
 * Carries a change from invalidation to the screen. Invalidate gathers one update rectangle per
 * window, WindowNeedingPaint picks the next window to paint, and BeginPaint takes the pending area
 * and hands out a DC clipped to it. A child draws at an offset into the surface of its top-level
 * window, so moving or replacing that surface concerns the DCs of the whole tree. Changes raise a
 * flag through ScreenChanged, and PresentIfChanged later hands the visible surfaces to the screen
 * as layers and lowers it.
 */
#include "platform/user/internal/painting.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "platform/gdi/draw_target.h"
#include "platform/user/metrics.h"
#include "platform/user/internal/activation.h"
#include "platform/user/internal/nonclient.h"
#include "platform/video/screen.h"
#include "platform/user/user_state.h"
#include "win16/gdi.h"

namespace dw::user {

namespace {

struct PresentState {
    // Starts true, so the first PresentIfChanged that finds a screen presents without waiting for
    // any drawing.
    bool changed = true;
    // The setting last given to the screen, kept so that setAlwaysOnTop is called only when it
    // flips.
    bool onTop = false;
};

PresentState& Presentation() { return State().table<PresentState>(); }

// The caption bar right of the system-menu box, where a drag moves the window.
video::PixelRect CaptionBar(const Window& window) {
    const FrameLayout f = FrameLayoutOf(window.style, window.exStyle, window.topLevel());
    if (f.caption == 0) return {};
    // The system-menu box is as wide as the caption is high. With frame 4, caption 20, width 200
    // and WS_SYSMENU the bar is 24,4,196,24.
    const int left = f.frame + ((window.style & WS_SYSMENU) ? f.caption : 0);
    return {left, f.frame, window.width() - f.frame, f.frame + f.caption};
}

// Rectangles that share nothing give the all-zero rectangle, and clipping that one further keeps
// it empty.
RECT Clip(const RECT& a, const RECT& b) {
    RECT r;
    IntersectRect(&r, &a, &b);
    return r;
}

RECT WindowAreaInSurface(const Window& window, bool clientOnly) {
    // Both areas start out relative to the window's own corner; adding the window's origin makes
    // them surface coordinates.
    const POINT origin = WindowOriginInSurface(window);
    RECT area = clientOnly ? ClientRectInWindow(window)
                           : RECT{0, 0, static_cast<int16_t>(window.width()), static_cast<int16_t>(window.height())};
    OffsetRect(&area, origin.x, origin.y);
    return area;
}

// Where drawing into the window may reach in its top-level window's surface: its client area
// (or whole window) inside every parent's client area and inside the surface.
RECT ClipInSurface(const Window& window, bool clientOnly) {
    RECT clip = WindowAreaInSurface(window, clientOnly);
    for (const Window* parent = Find(window.parent); parent; parent = Find(parent->parent)) {
        clip = Clip(clip, WindowAreaInSurface(*parent, true));
    }
    const Window* top = Find(TopLevelOf(window.handle));
    // At least one pixel each way, matching the size SurfaceOf gives the surface of a window
    // without width or height.
    const RECT bounds{0, 0, static_cast<int16_t>(std::max(1, top->width())),
                      static_cast<int16_t>(std::max(1, top->height()))};
    return Clip(clip, bounds);
}

gdi::DrawTarget TargetOf(Window& window, bool clientOnly) {
    Window* top = Find(TopLevelOf(window.handle));
    gdi::DrawTarget target;
    target.window = window.handle;
    target.surface = SurfaceOf(*top);
    const RECT area = WindowAreaInSurface(window, clientOnly);
    target.originX = area.left;
    target.originY = area.top;
    target.clip = ClipInSurface(window, clientOnly);
    // 0 marks a window that draws into its own surface; a child names the top-level window whose
    // surface it borrows.
    target.topLevel = top == &window ? 0 : top->handle;
    return target;
}

HDC MakeDC(HWND hwnd, bool clientOnly, const RECT* clientClip) {
    // A null handle stands for the desktop, so GetDC(0) draws into the desktop window's surface.
    if (hwnd == 0) hwnd = WindowTable::kDesktop;
    Window* window = Find(hwnd);
    if (!window) return 0;
    gdi::DrawTarget target = TargetOf(*window, clientOnly);
    // The extra clip arrives in client coordinates and has to be shifted before it can narrow the
    // surface clip: 0,0,10,10 in a client area at 30,40 becomes 30,40,40,50.
    if (clientClip) {
        RECT extra = *clientClip;
        OffsetRect(&extra, static_cast<int16_t>(target.originX), static_cast<int16_t>(target.originY));
        target.clip = Clip(target.clip, extra);
    }
    return gdi::CreateWindowDC(target);
}

bool NeedsPaint(const Window& window) { return window.updatePending || window.ncPending; }

HWND FirstNeedingPaint(HWND hwnd) {
    Window* window = Find(hwnd);
    // A hidden window ends the search for its whole subtree, as its children do not show either.
    if (!window || !window->visible()) return 0;
    if (NeedsPaint(*window)) return hwnd;
    // The bottom child first, so that a child above a sibling paints over it.
    for (auto it = window->children.rbegin(); it != window->children.rend(); ++it) {
        if (HWND found = FirstNeedingPaint(*it)) return found;
    }
    return 0;
}

void PaintNow(HWND hwnd) {
    // Looked up afresh, because painting an earlier window in UpdateWindow's list may have
    // destroyed this one.
    Window* window = Find(hwnd);
    if (window && NeedsPaint(*window) && IsShowing(*window)) SendMessage(hwnd, WM_PAINT, 0, 0);
}

}  // namespace

// Makes the surface on first use. The window keeps ownership, so the returned pointer is good only
// until ResizeSurface replaces the surface or the window goes.
video::Surface* SurfaceOf(Window& topLevel) {
    if (!topLevel.surface) {
        topLevel.surface =
            std::make_unique<video::Surface>(std::max(1, topLevel.width()), std::max(1, topLevel.height()));
    }
    return topLevel.surface.get();
}

void ResizeSurface(HWND topLevel) {
    Window* window = Find(topLevel);
    // Without a surface there are no pixels to keep; SurfaceOf makes one in the current size when
    // it is first needed.
    if (!window || !window->surface) return;
    const int width = std::max(1, window->width());
    const int height = std::max(1, window->height());
    if (window->surface->width() == width && window->surface->height() == height) return;
    auto resized = std::make_unique<video::Surface>(width, height);
    const int keepWidth = std::min(width, window->surface->width());
    const int keepHeight = std::min(height, window->surface->height());
    // Copies the shared top left part row by row, as the rows may differ in length: going from
    // 100x50 to 80x60 keeps 80x50 pixels.
    for (int y = 0; y < keepHeight; ++y) {
        std::memcpy(resized->row(y), window->surface->row(y), sizeof(uint32_t) * keepWidth);
    }
    // This frees the old surface while DCs may still point at it, so RetargetDCs must follow
    // before anything draws through them.
    window->surface = std::move(resized);
    RetargetDCs(topLevel);
    ScreenChanged();
}

void RetargetDCs(HWND hwnd) {
    // Descendants draw into the same surface, so their DCs need the new pointer, origin and clip
    // as well.
    for (HWND handle : WindowAndDescendants(hwnd)) {
        Window* window = Find(handle);
        const gdi::DrawTarget target = TargetOf(*window, true);
        gdi::RetargetWindowDCs(handle, target.surface, target.originX, target.originY, target.clip);
    }
}

HDC WholeWindowDC(HWND hwnd) { return MakeDC(hwnd, false, nullptr); }

void ReleaseWindowDC(HDC dc) { gdi::DeleteWindowDC(dc); }

void Invalidate(HWND hwnd, const RECT* clientRect, bool erase) {
    Window* window = Find(hwnd);
    if (!window) return;
    const RECT client = ClientRectInWindow(*window);
    const RECT whole{0, 0, static_cast<int16_t>(client.right - client.left),
                     static_cast<int16_t>(client.bottom - client.top)};
    // No rectangle means the whole client area. A given one is cut to it, so parts outside are
    // dropped and may leave nothing to do.
    RECT area = clientRect ? Clip(*clientRect, whole) : whole;
    if (IsRectEmpty(&area)) return;
    if (window->updatePending) {
        // One rectangle holds the whole update area, so it grows to the bounding box: 0,0,10,10
        // and 50,50,60,60 give 0,0,60,60.
        UnionRect(&window->update, &window->update, &area);
    } else {
        window->update = area;
        window->updatePending = true;
    }
    // A request to erase sticks until the area is painted or validated; a later call without erase
    // does not cancel it.
    window->erasePending = window->erasePending || erase;
    for (HWND childHandle : window->children) {
        Window* child = Find(childHandle);
        if (!child || !child->visible()) continue;
        RECT covered;
        if (!IntersectRect(&covered, &area, &child->rect)) continue;
        if (HasNonClientArea(*child)) child->ncPending = true;
        const RECT childClient = ClientRectInWindow(*child);
        // Goes from the parent's client coordinates to the child's: with the child at 20 and its
        // client area 2 further in, a left side of 25 becomes 3.
        OffsetRect(&covered, static_cast<int16_t>(-child->rect.left - childClient.left),
                   static_cast<int16_t>(-child->rect.top - childClient.top));
        Invalidate(childHandle, &covered, true);
    }
}

// The child's rectangle is already in the parent's client coordinates. Going through Invalidate on
// the parent also marks visible siblings that overlap it.
void InvalidateUnder(const Window& child) {
    Window* parent = Find(child.parent);
    if (!parent) return;
    Invalidate(parent->handle, &child.rect, true);
}

void InvalidateNonClient(HWND hwnd) {
    Window* window = Find(hwnd);
    // Only marks the frame; WM_NCPAINT goes out later, from BeginPaint or from a ValidateRect of
    // the whole window.
    if (window && HasNonClientArea(*window)) window->ncPending = true;
}

HWND WindowNeedingPaint(HWND filter) {
    // With a filter just that one window is considered, not its children.
    if (filter) {
        Window* window = Find(filter);
        return window && NeedsPaint(*window) && IsShowing(*window) ? filter : 0;
    }
    for (HWND top : Windows().zOrder()) {
        if (HWND found = FirstNeedingPaint(top)) return found;
    }
    return 0;
}

void ScreenChanged() { Presentation().changed = true; }

void PresentIfChanged() {
    PresentState& state = Presentation();
    video::Screen* screen = video::TheScreen();
    // Without a screen the flag stays up, so the change is still presented once there is one.
    if (!state.changed || !screen) return;
    // Lowered before presenting, so that a change reported meanwhile asks for another round.
    state.changed = false;
    std::vector<video::Layer> layers;
    bool onTop = false;
    const std::vector<HWND>& order = Windows().zOrder();
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
        Window* window = Find(*it);
        if (!window || !window->visible() || !window->surface) continue;
        if (window->width() <= 0 || window->height() <= 0) continue;
        video::Layer layer;
        // The layer only borrows the surface, which stays with the window.
        layer.surface = window->surface.get();
        layer.x = window->rect.left;
        layer.y = window->rect.top;
        layer.window = window->handle;
        layer.owner = window->owner;
        layer.title = window->text;
        layer.active = window->handle == Focus().active;
        // A disabled window (the owner of a modal box) is not moved by its caption either.
        if (window->enabled()) layer.caption = CaptionBar(*window);
        layers.push_back(std::move(layer));
        if (window->exStyle & WS_EX_TOPMOST) onTop = true;
    }
    screen->present(layers);
    // One visible topmost window is enough to put the whole screen on top.
    if (onTop != state.onTop) {
        state.onTop = onTop;
        screen->setAlwaysOnTop(onTop);
    }
}

void OnSurfaceChanged(HWND window) {
    Window* top = Find(TopLevelOf(window));
    if (top && top->visible()) ScreenChanged();
}

}  // namespace dw::user

using namespace dw::user;

HDC GetDC(HWND hwnd) { return MakeDC(hwnd, true, nullptr); }

int ReleaseDC(HWND, HDC hdc) { return dw::gdi::DeleteWindowDC(hdc) ? 1 : 0; }

HDC BeginPaint(HWND hwnd, LPPAINTSTRUCT ps) {
    if (!ps || !Find(hwnd)) return 0;
    std::memset(ps, 0, sizeof(*ps));
    if (Find(hwnd)->ncPending) {
        Find(hwnd)->ncPending = false;
        SendMessage(hwnd, WM_NCPAINT, 1, 0);
    }
    // The WM_NCPAINT handler may have destroyed the window, so no pointer is carried across the
    // send.
    Window* window = Find(hwnd);
    if (!window) return 0;
    // With nothing pending the rectangle is empty, and the DC made from it is clipped to nothing.
    const RECT paint = window->updatePending ? window->update : RECT{};
    const bool erase = window->erasePending;
    // Cleared before WM_ERASEBKGND is sent, so that an invalidation made by its handler stays
    // pending instead of being wiped.
    window->updatePending = false;
    window->erasePending = false;
    window->update = RECT{};
    HDC dc = MakeDC(hwnd, true, &paint);
    ps->hdc = dc;
    ps->rcPaint = paint;
    ps->fErase = FALSE;
    // fErase tells the program that the background is still to be erased: TRUE when the handler
    // returned 0.
    if (erase && dc) ps->fErase = SendMessage(hwnd, WM_ERASEBKGND, dc, 0) ? FALSE : TRUE;
    return dc;
}

void EndPaint(HWND, const PAINTSTRUCT* ps) {
    if (ps && ps->hdc) dw::gdi::DeleteWindowDC(ps->hdc);
}

void InvalidateRect(HWND hwnd, LPCRECT rect, BOOL erase) {
    if (hwnd == 0) {
        for (HWND top : Windows().zOrder()) Invalidate(top, nullptr, erase);
        return;
    }
    Invalidate(hwnd, rect, erase);
}

void ValidateRect(HWND hwnd, LPCRECT rect) {
    Window* window = Find(hwnd);
    if (!window) return;
    // Validating everything may leave no WM_PAINT to bring the frame up to date, so the frame is
    // painted here.
    if (window->ncPending && !rect) {
        window->ncPending = false;
        SendMessage(hwnd, WM_NCPAINT, 1, 0);
        window = Find(hwnd);
        if (!window) return;
    }
    if (!window->updatePending) return;
    RECT& u = window->update;
    if (rect) {
        // The update area is kept as one rectangle: a band cut off one edge shrinks it.
        const RECT& v = *rect;
        // A full-width band trims the top or bottom: 0,0,100,30 validated in 0,0,100,100 leaves
        // 0,30,100,100. A band through the middle touches no edge and changes nothing.
        if (v.left <= u.left && v.right >= u.right) {
            if (v.top <= u.top && v.bottom > u.top) u.top = std::min(v.bottom, u.bottom);
            else if (v.bottom >= u.bottom && v.top < u.bottom) u.bottom = std::max(v.top, u.top);
        }
        if (v.top <= u.top && v.bottom >= u.bottom) {
            if (v.left <= u.left && v.right > u.left) u.left = std::min(v.right, u.right);
            else if (v.right >= u.right && v.left < u.right) u.right = std::max(v.left, u.left);
        }
        if (!IsRectEmpty(&u)) return;
    }
    window->updatePending = false;
    window->erasePending = false;
    u = RECT{};
}

void UpdateWindow(HWND hwnd) {
    for (HWND handle : WindowAndDescendants(hwnd)) PaintNow(handle);
}

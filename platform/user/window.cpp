/*
 * Keeps the session's windows by handle and answers where each one sits in the window tree and on
 * the screen. The table owns the Window records. The rest of USER carries handles and looks the
 * record up again after anything that can run program code, because a record dies with its
 * removal. A window's rectangle is relative to its parent's client area, so screen positions are
 * summed up the parent chain, and the surface and client rectangles are built on that sum. Owners
 * play no part in these walks.
 */
#include "platform/user/internal/window.h"

#include <algorithm>

#include "platform/user/internal/nonclient.h"
#include "platform/user/user_state.h"

namespace dw::user {

Window* WindowTable::find(HWND hwnd) const {
    if (hwnd == 0) return nullptr;
    auto it = windows_.find(hwnd);
    return it == windows_.end() ? nullptr : it->second.get();
}

// Takes ownership of the record and returns its handle, or 0 if the desktop exists already or no
// handle is free; the record is then destroyed. The caller still has to link the window into the
// z-order or its parent's children.
HWND WindowTable::add(std::unique_ptr<Window> window, bool desktop) {
    HWND handle = 0;
    if (desktop) {
        if (windows_.count(kDesktop) != 0) return 0;
        handle = kDesktop;
    } else {
        // Handles go round the whole range before one is used again, so that a handle kept
        // after its window died does not soon name another window.
        const int range = kLastHandle - kFirstHandle + 1;
        // One full turn at most: handles in use are skipped, and kLastHandle is followed by
        // kFirstHandle.
        for (int tries = 0; tries < range && handle == 0; ++tries) {
            HWND candidate = next_;
            next_ = next_ == kLastHandle ? kFirstHandle : static_cast<HWND>(next_ + 1);
            if (windows_.count(candidate) == 0) handle = candidate;
        }
        if (handle == 0) return 0;
    }
    window->handle = handle;
    windows_.emplace(handle, std::move(window));
    live_[handle].store(true);
    return handle;
}

// Leaves the parent's child list alone, so FreeRecord unlinks the window there first. Pointers to
// the record dangle afterwards.
void WindowTable::remove(HWND hwnd) {
    live_[hwnd].store(false);
    zOrder_.erase(std::remove(zOrder_.begin(), zOrder_.end(), hwnd), zOrder_.end());
    windows_.erase(hwnd);
}

bool WindowTable::live(HWND hwnd) const { return hwnd != 0 && live_[hwnd].load(); }

std::vector<HWND> WindowTable::handles() const {
    std::vector<HWND> result;
    result.reserve(windows_.size());
    for (const auto& [handle, window] : windows_) result.push_back(handle);
    return result;
}

// The flags go first, because the map is what tells which of them are set.
void WindowTable::clear() {
    for (const auto& [handle, window] : windows_) live_[handle].store(false);
    windows_.clear();
    zOrder_.clear();
    next_ = kFirstHandle;
}

WindowTable& Windows() { return State().table<WindowTable>(); }

Window* Find(HWND hwnd) { return Windows().find(hwnd); }

// A window without a parent gives itself, even when it has an owner; an unknown handle gives 0.
HWND TopLevelOf(HWND hwnd) {
    Window* window = Find(hwnd);
    while (window && window->parent) {
        Window* parent = Find(window->parent);
        if (!parent) break;
        window = parent;
    }
    return window ? window->handle : 0;
}

bool IsSelfOrDescendant(HWND ancestor, HWND hwnd) {
    for (Window* window = Find(hwnd); window; window = Find(window->parent)) {
        if (window->handle == ancestor) return true;
    }
    return false;
}

bool IsShowing(const Window& window) {
    for (const Window* w = &window; w; w = Find(w->parent)) {
        if (!w->visible()) return false;
    }
    return true;
}

// A child at left 10, in a parent at screen left 100 whose client area begins at 4, lies at 10 +
// 100 + 4 = 114. The sum is made in int and cut to 16 bits only at the end.
POINT WindowOriginOnScreen(const Window& window) {
    int x = window.rect.left;
    int y = window.rect.top;
    for (const Window* parent = Find(window.parent); parent; parent = Find(parent->parent)) {
        const RECT client = ClientRectInWindow(*parent);
        x += parent->rect.left + client.left;
        y += parent->rect.top + client.top;
    }
    return POINT{static_cast<int16_t>(x), static_cast<int16_t>(y)};
}

// The child at 114 under a top-level window at 100 gives 14. The window has to be in the table,
// since its top-level window is found through its handle.
POINT WindowOriginInSurface(const Window& window) {
    if (window.topLevel()) return POINT{0, 0};
    const Window* top = Find(TopLevelOf(window.handle));
    const POINT origin = WindowOriginOnScreen(window);
    return POINT{static_cast<int16_t>(origin.x - top->rect.left), static_cast<int16_t>(origin.y - top->rect.top)};
}

RECT WindowRectOnScreen(const Window& window) {
    const POINT origin = WindowOriginOnScreen(window);
    return RECT{origin.x, origin.y, static_cast<int16_t>(origin.x + window.width()),
                static_cast<int16_t>(origin.y + window.height())};
}

// Relative to the window's own upper left corner, borders and caption included, not to the client
// area.
RECT ClientRectInWindow(const Window& window) {
    return ClientAreaOf(window.style, window.exStyle, window.topLevel(), window.width(), window.height());
}

RECT ClientRectOnScreen(const Window& window) {
    RECT client = ClientRectInWindow(window);
    const POINT origin = WindowOriginOnScreen(window);
    OffsetRect(&client, origin.x, origin.y);
    return client;
}

// Parents come before their children. Children are pushed in reverse so that the front one is
// popped first: A with children B and C, and D inside B, gives A, B, D, C.
std::vector<HWND> WindowAndDescendants(HWND hwnd) {
    std::vector<HWND> result;
    std::vector<HWND> pending{hwnd};
    while (!pending.empty()) {
        HWND current = pending.back();
        pending.pop_back();
        Window* window = Find(current);
        if (!window) continue;
        result.push_back(current);
        for (auto it = window->children.rbegin(); it != window->children.rend(); ++it) {
            pending.push_back(*it);
        }
    }
    return result;
}

}  // namespace dw::user

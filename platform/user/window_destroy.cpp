// Destroying windows: owned windows first, then WM_DESTROY from the parent down, then
// WM_NCDESTROY from the children up.
#include <algorithm>

#include "platform/gdi/draw_target.h"
#include "platform/user/internal/activation.h"
#include "platform/user/classes.h"
#include "platform/user/internal/message_queue.h"
#include "platform/user/internal/painting.h"
#include "platform/user/internal/system_menu.h"
#include "platform/user/internal/timers.h"
#include "platform/user/internal/window.h"
#include "platform/user/internal/window_state.h"

namespace dw::user {

namespace {

// The child list is copied because a WM_DESTROY handler may destroy children itself; those already
// gone are passed over by the lookup at the top.
void SendDestroy(HWND hwnd) {
    if (!Find(hwnd)) return;
    SendMessage(hwnd, WM_DESTROY, 0, 0);
    Window* window = Find(hwnd);
    if (!window) return;
    const std::vector<HWND> children = window->children;
    for (HWND child : children) SendDestroy(child);
}

// DCs the program did not release draw nowhere once their window is gone.
void DetachDCs(HWND hwnd) { gdi::RetargetWindowDCs(hwnd, nullptr, 0, 0, RECT{}); }

// Everything that refers to the handle or the record is let go while the record still exists; the
// removal from the table has to stay last. The class count taken down here is the one
// CreateWindowEx put up.
void FreeRecord(HWND hwnd) {
    Window* window = Find(hwnd);
    if (!window) return;
    DetachDCs(hwnd);
    ForgetWindow(hwnd);
    KillTimersOf(hwnd);
    Queue().removeMessagesFor(hwnd);
    FreeSystemMenu(*window);
    --window->windowClass->windows;
    if (Window* parent = Find(window->parent)) {
        auto& siblings = parent->children;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), hwnd), siblings.end());
    }
    Windows().remove(hwnd);
}

}  // namespace

// Each child is freed completely before its parent gets WM_NCDESTROY, so a parent outlives its
// children.
void FreeWindowTree(HWND hwnd) {
    Window* window = Find(hwnd);
    if (!window) return;
    // CreateWindowEx also comes here directly, without DestroyWindow having set the mark.
    window->destroying = true;
    const std::vector<HWND> children = window->children;
    for (HWND child : children) FreeWindowTree(child);
    if (!Find(hwnd)) return;
    SendMessage(hwnd, WM_NCDESTROY, 0, 0);
    FreeRecord(hwnd);
}

// Clearing the table only drops records, so system menus and DCs are let go by hand first.
void DropAllWindows() {
    for (HWND hwnd : Windows().handles()) {
        Window* window = Find(hwnd);
        if (window) FreeSystemMenu(*window);
        DetachDCs(hwnd);
    }
    Windows().clear();
}

}  // namespace dw::user

using namespace dw::user;

BOOL DestroyWindow(HWND hwnd) {
    Window* window = Find(hwnd);
    // The mark makes a second DestroyWindow, say from a WM_DESTROY handler, return FALSE instead
    // of starting over.
    if (!window || hwnd == WindowTable::kDesktop || window->destroying) return FALSE;
    // The whole tree is marked before the first message can reach the program.
    for (HWND handle : WindowAndDescendants(hwnd)) Find(handle)->destroying = true;
    if (window->visible()) HideWindowNow(hwnd, false);
    // Hiding has passed activation on already for a visible window; a hidden one gets it only
    // here.
    if (Find(hwnd) && Find(hwnd)->topLevel()) ActivateAnotherThan(hwnd);
    // Owned windows go first, each with its whole sequence.
    const std::vector<HWND> tops = Windows().zOrder();
    // Walks a copy, since each destruction changes the z-order. Windows owned by an owned window
    // go in the nested call.
    for (HWND other : tops) {
        Window* candidate = Find(other);
        if (candidate && candidate->owner == hwnd) DestroyWindow(other);
    }
    SendDestroy(hwnd);
    FreeWindowTree(hwnd);
    return TRUE;
}

BOOL IsWindow(HWND hwnd) { return Windows().live(hwnd) ? TRUE : FALSE; }

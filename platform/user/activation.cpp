/*
 * Moves activation, focus and capture between windows, all held in the session's one FocusState.
 * Activate tells the old window first, takes the focus from it, records the new one and then tells
 * that. SendMessage runs window procedures that may destroy windows or activate others, so handles
 * are looked up again and the state compared after such calls.
 */
#include "platform/user/internal/activation.h"

#include "platform/user/internal/painting.h"
#include "platform/user/internal/window.h"
#include "platform/user/internal/zorder.h"
#include "platform/user/user_state.h"

namespace dw::user {

namespace {

WORD Minimized(HWND hwnd) {
    Window* window = Find(hwnd);
    return window && (window->style & WS_MINIMIZE) ? 1 : 0;
}

// WM_ACTIVATEAPP to every top-level window of the program.
void ActivateApp(BOOL active) {
    // A copy, since a handler may reorder or destroy windows during the loop.
    const std::vector<HWND> windows = Windows().zOrder();
    for (HWND hwnd : windows) {
        if (Find(hwnd)) SendMessage(hwnd, WM_ACTIVATEAPP, static_cast<WPARAM>(active), 0);
    }
}

// Walks the whole owner chain: if A is leaving, owns B, and B owns C, then C is refused too.
bool CanTakeActivation(HWND hwnd, HWND leaving) {
    Window* window = Find(hwnd);
    if (!window || hwnd == leaving || window->destroying) return false;
    if (!window->visible() || !window->enabled()) return false;
    // Nothing owned by the leaving window: it goes with it.
    for (Window* owner = Find(window->owner); owner; owner = Find(owner->owner)) {
        if (owner->handle == leaving) return false;
    }
    return true;
}

}  // namespace

FocusState& Focus() { return State().table<FocusState>(); }

void Activate(HWND hwnd, WORD how) {
    FocusState& state = Focus();
    const HWND old = state.active;
    if (hwnd == old) {
        if (hwnd) BringToTop(hwnd);
        return;
    }
    // Read once for the whole call. While quiet, the state and the z-order change but no message
    // is sent.
    const bool quiet = state.quiet > 0;
    if (old && Find(old) && !quiet) {
        SendMessage(old, WM_NCACTIVATE, FALSE, 0);
        if (Find(old)) SendMessage(old, WM_ACTIVATE, WA_INACTIVE, MAKELONG(hwnd, Minimized(old)));
    }
    // The focus leaves with the window that was active.
    if (state.focus && old && IsSelfOrDescendant(old, state.focus)) {
        const HWND lost = state.focus;
        // Cleared before the message, so a WM_KILLFOCUS handler that asks for the focus gets 0.
        state.focus = 0;
        if (!quiet && Find(lost)) SendMessage(lost, WM_KILLFOCUS, hwnd, 0);
    }
    state.active = hwnd;
    if (!hwnd) {
        if (old && !quiet) ActivateApp(FALSE);
        return;
    }
    if (!old && !quiet) ActivateApp(TRUE);
    // A handler of WM_ACTIVATEAPP may have activated another window or destroyed this one.
    if (state.active != hwnd || !Find(hwnd)) return;
    BringToTop(hwnd);
    if (quiet) return;
    SendMessage(hwnd, WM_NCACTIVATE, TRUE, 0);
    if (state.active == hwnd && Find(hwnd)) {
        SendMessage(hwnd, WM_ACTIVATE, how, MAKELONG(old, Minimized(hwnd)));
    }
}

// Prefers the owner, then the first eligible window in z-order. With neither, Activate(0) leaves
// nothing active and tells the program it is inactive.
void ActivateAnotherThan(HWND leaving) {
    if (Focus().active != leaving) return;
    HWND next = 0;
    Window* window = Find(leaving);
    if (window && CanTakeActivation(window->owner, leaving)) next = window->owner;
    if (!next) {
        for (HWND candidate : Windows().zOrder()) {
            if (CanTakeActivation(candidate, leaving)) {
                next = candidate;
                break;
            }
        }
    }
    Activate(next, WA_ACTIVE);
}

// Sends no messages. Focus or capture held by a descendant is dropped too.
void ForgetWindow(HWND hwnd) {
    FocusState& state = Focus();
    if (state.focus && IsSelfOrDescendant(hwnd, state.focus)) state.focus = 0;
    if (state.capture && IsSelfOrDescendant(hwnd, state.capture)) state.capture = 0;
    if (state.active == hwnd) state.active = 0;
}

}  // namespace dw::user

using namespace dw::user;

HWND GetActiveWindow(void) { return Focus().active; }

HWND SetActiveWindow(HWND hwnd) {
    const HWND previous = Focus().active;
    const HWND top = TopLevelOf(hwnd);
    if (!top || top == WindowTable::kDesktop) return 0;
    Activate(top, WA_ACTIVE);
    return previous;
}

HWND GetFocus(void) { return Focus().focus; }

// Activates the top-level window first when it isn't the active one, as that may itself move the
// focus.
HWND SetFocus(HWND hwnd) {
    FocusState& state = Focus();
    HWND old = state.focus;
    if (hwnd == 0) {
        state.focus = 0;
        if (old && Find(old)) SendMessage(old, WM_KILLFOCUS, 0, 0);
        return old;
    }
    if (!Find(hwnd) || hwnd == WindowTable::kDesktop) return 0;
    if (hwnd == old) return old;
    const HWND top = TopLevelOf(hwnd);
    if (top != state.active) {
        Activate(top, WA_ACTIVE);
        if (!Find(hwnd)) return 0;
        // Read again, because activation clears the old focus and a handler may already have set a
        // new one.
        old = state.focus;
        if (old == hwnd) return old;
    }
    state.focus = hwnd;
    if (old && Find(old)) SendMessage(old, WM_KILLFOCUS, hwnd, 0);
    // Skipped if the WM_KILLFOCUS handler moved the focus elsewhere or destroyed the window.
    if (state.focus == hwnd && Find(hwnd)) SendMessage(hwnd, WM_SETFOCUS, old, 0);
    return old;
}

HWND GetCapture(void) { return Focus().capture; }

HWND SetCapture(HWND hwnd) {
    const HWND previous = Focus().capture;
    if (Find(hwnd)) Focus().capture = hwnd;
    return previous;
}

void ReleaseCapture(void) { Focus().capture = 0; }

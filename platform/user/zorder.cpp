/*
 * Orders windows from front to back, with top-level windows in one list and children in the list
 * of their parent. The top-level list has two bands, topmost windows first and the rest behind. A
 * change takes the handle out, finds the new place in the list as it then stands, puts the handle
 * back and has the affected part of the screen redrawn. The bands are read from the windows'
 * styles each time, so a caller sets WS_EX_TOPMOST before it moves the window.
 */
#include "platform/user/internal/zorder.h"

#include <algorithm>

#include "platform/user/internal/painting.h"
#include "platform/user/internal/window.h"

namespace dw::user {

namespace {

// Points into the live list, not a copy. Null for an unknown window and for the desktop, which has
// no place in any order.
std::vector<HWND>* SiblingList(HWND hwnd) {
    Window* window = Find(hwnd);
    if (!window || hwnd == WindowTable::kDesktop) return nullptr;
    if (window->topLevel()) return &Windows().zOrder();
    Window* parent = Find(window->parent);
    return parent ? &parent->children : nullptr;
}

void Erase(std::vector<HWND>& list, HWND hwnd) { list.erase(std::remove(list.begin(), list.end(), hwnd), list.end()); }

// Where the band of hwnd begins: 0 for topmost windows, else after the last topmost one.
size_t BandStart(const std::vector<HWND>& list, bool topmost) {
    // With T1, T2, A, B, where the first two are topmost, a topmost window starts at 0 and any
    // other at 2.
    if (topmost) return 0;
    size_t start = 0;
    for (size_t i = 0; i < list.size(); ++i) {
        if (EffectivelyTopmost(list[i])) start = i + 1;
    }
    return start;
}

void Changed(HWND hwnd) {
    Window* window = Find(hwnd);
    if (window && IsShowing(*window)) {
        if (window->topLevel()) ScreenChanged();
        else InvalidateUnder(*window);
    }
}

}  // namespace

// A window also counts as topmost through its owner, or its owner's owner. The limit of 64 steps
// ends the walk even if owners form a ring.
bool EffectivelyTopmost(HWND hwnd) {
    int depth = 0;
    for (Window* window = Find(hwnd); window && depth < 64; window = Find(window->owner), ++depth) {
        if (window->exStyle & WS_EX_TOPMOST) return true;
    }
    return false;
}

// Asks for no redraw: CreateWindowEx calls this while the window is still hidden.
void InsertTopLevel(HWND hwnd) {
    std::vector<HWND>& list = Windows().zOrder();
    Erase(list, hwnd);
    list.insert(list.begin() + static_cast<long>(BandStart(list, EffectivelyTopmost(hwnd))), hwnd);
}

void BringToTop(HWND hwnd) {
    std::vector<HWND>* list = SiblingList(hwnd);
    if (!list) return;
    Erase(*list, hwnd);
    // Children have no bands; the front of the list is the top.
    if (!Find(hwnd)->topLevel()) {
        list->insert(list->begin(), hwnd);
        Changed(hwnd);
        return;
    }
    list->insert(list->begin() + static_cast<long>(BandStart(*list, EffectivelyTopmost(hwnd))), hwnd);
    // Owned windows stay above their owner, in the order they had.
    std::vector<HWND> owned;
    for (HWND other : *list) {
        Window* window = Find(other);
        if (window && window->owner == hwnd) owned.push_back(other);
    }
    // From back to front, each going above the last. Bringing W up in P, A, Q, W, where W owns P
    // and Q, gives W, P, A, Q, then Q, W, P, A, then P, Q, W, A.
    for (auto it = owned.rbegin(); it != owned.rend(); ++it) BringToTop(*it);
    Changed(hwnd);
}

void SendToBottom(HWND hwnd) {
    std::vector<HWND>* list = SiblingList(hwnd);
    if (!list) return;
    Erase(*list, hwnd);
    // A topmost window sinks only to the end of its band: T1 in T1, T2, A gives T2, T1, A.
    if (Find(hwnd)->topLevel() && EffectivelyTopmost(hwnd)) {
        list->insert(list->begin() + static_cast<long>(BandStart(*list, false)), hwnd);
    } else {
        list->push_back(hwnd);
    }
    Changed(hwnd);
}

void PlaceBelow(HWND hwnd, HWND above) {
    std::vector<HWND>* list = SiblingList(hwnd);
    if (!list || hwnd == above) return;
    auto it = std::find(list->begin(), list->end(), above);
    if (it == list->end()) return;
    // A window cannot be placed across the border of the bands; the call then changes nothing.
    if (Find(hwnd)->topLevel() && EffectivelyTopmost(hwnd) != EffectivelyTopmost(above)) return;
    Erase(*list, hwnd);
    // Erasing may have shifted the elements, so the position is looked up anew: A placed below B
    // in A, B, C gives B, A, C.
    it = std::find(list->begin(), list->end(), above);
    list->insert(it + 1, hwnd);
    Changed(hwnd);
}

}  // namespace dw::user

// SetScrollPos, GetScrollPos, SetScrollRange, GetScrollRange: for scroll bar controls (SB_CTL)
// and for the scroll bars of a window with WS_HSCROLL / WS_VSCROLL (SB_HORZ, SB_VERT), whose
// range and position are kept here per window.
#include <algorithm>
#include <map>
#include <utility>

#include "platform/controls/internal/scroll_bar.h"
#include "platform/controls/controls_state.h"

namespace dw::controls {
namespace {

// The standard scroll bars of windows, by window and bar; they start at 0 to 100, position 0.
struct ScrollBarsOfWindows {
    std::map<std::pair<HWND, int>, ScrollRange> bars;
};

std::map<std::pair<HWND, int>, ScrollRange>& WindowBars() { return State().table<ScrollBarsOfWindows>().bars; }

bool Read(HWND hwnd, int bar, ScrollRange& range) {
    if (bar == SB_CTL) return GetScrollBarRange(hwnd, range);
    if ((bar != SB_HORZ && bar != SB_VERT) || !IsWindow(hwnd)) return false;
    auto& bars = WindowBars();
    for (auto it = bars.begin(); it != bars.end();) {
        if (!IsWindow(it->first.first)) it = bars.erase(it);
        else ++it;
    }
    auto it = bars.find({hwnd, bar});
    range = it == bars.end() ? ScrollRange{0, 100, 0} : it->second;
    return true;
}

void Write(HWND hwnd, int bar, const ScrollRange& range, bool redraw) {
    if (bar == SB_CTL) {
        SetScrollBarRange(hwnd, range, redraw);
        return;
    }
    WindowBars()[{hwnd, bar}] = range;
}

}  // namespace

}  // namespace dw::controls

using namespace dw::controls;

int SetScrollPos(HWND hwnd, int bar, int pos, BOOL redraw) {
    ScrollRange range;
    if (!Read(hwnd, bar, range)) return 0;
    const int previous = range.pos;
    range.pos = range.max > range.min ? std::clamp(pos, range.min, range.max) : range.min;
    Write(hwnd, bar, range, redraw != 0);
    return previous;
}

int GetScrollPos(HWND hwnd, int bar) {
    ScrollRange range;
    return Read(hwnd, bar, range) ? range.pos : 0;
}

void SetScrollRange(HWND hwnd, int bar, int minPos, int maxPos, BOOL redraw) {
    ScrollRange range;
    if (!Read(hwnd, bar, range)) return;
    range.min = minPos;
    range.max = std::max(minPos, maxPos);
    range.pos = std::clamp(range.pos, range.min, range.max);
    Write(hwnd, bar, range, redraw != 0);
}

void GetScrollRange(HWND hwnd, int bar, LPINT minPos, LPINT maxPos) {
    ScrollRange range{0, 0, 0};
    if (!Read(hwnd, bar, range)) range = ScrollRange{0, 0, 0};
    if (minPos) *minPos = range.min;
    if (maxPos) *maxPos = range.max;
}

/*
 * Runs a scroll bar control as a window procedure with a small state per window. ScrollBarProc
 * finds or creates the state and passes each message to a handler; mouse, timer and key handlers
 * turn input into scroll codes and send them to the parent. They never change the range or
 * position themselves: that happens only through SetScrollBarRange, after which the next paint and
 * hit test use the new thumb place. The pressed part, set on button down and cleared on button up,
 * decides what moves, timer ticks and painting do in between.
 */
#include "platform/controls/internal/scroll_bar.h"

#include <algorithm>

#include "platform/controls/control_support.h"

namespace dw::controls {
namespace {

// One timer serves both delays: the press starts it with the long first wait, and each tick sets
// it again with the short one.
constexpr UINT kRepeatTimerId = 0x5B;
constexpr UINT kFirstRepeatMs = 400;
constexpr UINT kRepeatMs = 100;

struct ScrollBarState {
    ScrollRange range{0, 100, 0};
    ScrollPart pressed = ScrollPart::None;  // what the mouse went down on
    bool over = false;                      // the mouse is still over it
    int lastAlong = 0;                      // the mouse along the bar, for repeats
    int grab = 0;                           // where in the thumb it was taken
    int dragStart = 0;                      // the dragged thumb's start
    int trackPos = 0;                       // the position the dragged thumb shows
    bool focused = false;
};

// Handlers work on a reference into this shared state. ScrollBarProc holds its pointer until the
// handler returns, so the state outlives a window that the parent destroys during a notification.
std::shared_ptr<ScrollBarState> State(HWND hwnd) { return StateOf<ScrollBarState>(hwnd, ScrollBarProc); }

bool Vertical(HWND hwnd) { return (GetWindowLong(hwnd, GWL_STYLE) & SBS_VERT) != 0; }

// Built afresh on each call, because the window's size and the range can change between messages.
// The length along the bar goes first, the thickness second.
ScrollGeometry GeometryOf(HWND hwnd, const ScrollBarState& s) {
    RECT client;
    GetClientRect(hwnd, &client);
    return Vertical(hwnd) ? ScrollGeometry(client.bottom, client.right, s.range)
                          : ScrollGeometry(client.right, client.bottom, s.range);
}

// The cast to a signed type matters while the mouse is captured: left of or above the bar the
// coordinate is negative, and 0xFFFB has to read as -5.
int AlongOf(HWND hwnd, LPARAM lParam) {
    return Vertical(hwnd) ? static_cast<int16_t>(HIWORD(lParam)) : static_cast<int16_t>(LOWORD(lParam));
}

// The position travels in the low word of lParam and the bar's handle in the high word, the 16-bit
// message layout. SendMessage returns only after the parent has handled the code, and the parent
// may have moved the thumb or destroyed the bar by then, so callers check IsWindow before they
// touch the window again.
void Notify(HWND hwnd, UINT code, int pos = 0) {
    const HWND parent = GetParent(hwnd);
    if (!parent) return;
    SendMessage(parent, Vertical(hwnd) ? WM_VSCROLL : WM_HSCROLL, static_cast<WPARAM>(code),
                MAKELONG(static_cast<WORD>(pos), hwnd));
}

// Callers sort out None and Thumb beforehand; the thumb reports with its own codes and a position.
UINT CodeOf(ScrollPart part) {
    switch (part) {
    case ScrollPart::LineUp: return SB_LINEUP;
    case ScrollPart::LineDown: return SB_LINEDOWN;
    case ScrollPart::PageUp: return SB_PAGEUP;
    case ScrollPart::PageDown: return SB_PAGEDOWN;
    default: return SB_ENDSCROLL;
    }
}

// No erasing is asked for, since Paint covers the shaft and both arrows itself; this avoids
// flicker.
void Redraw(HWND hwnd) { InvalidateRect(hwnd, nullptr, FALSE); }

// ---- Painting ------------------------------------------------------------------------------

// A rectangle along the bar from `start` to `end`, across its whole thickness.
RECT Span(bool vertical, int start, int end, const RECT& client) {
    if (vertical) return RECT{0, static_cast<int16_t>(start), client.right, static_cast<int16_t>(end)};
    return RECT{static_cast<int16_t>(start), 0, static_cast<int16_t>(end), client.bottom};
}

// A raised button face with a black outline: arrows and the thumb.
void DrawKnob(HDC hdc, const RECT& r, bool pressed) {
    FrameColor(hdc, r, GetSysColor(COLOR_WINDOWFRAME));
    RECT face = r;
    InflateRect(&face, -1, -1);
    FillColor(hdc, face, GetSysColor(COLOR_BTNFACE));
    if (pressed) {
        DrawEdge1(hdc, face, GetSysColor(COLOR_BTNSHADOW), GetSysColor(COLOR_BTNFACE));
        return;
    }
    DrawEdge1(hdc, face, GetSysColor(COLOR_BTNHIGHLIGHT), GetSysColor(COLOR_BTNSHADOW));
    RECT inner = face;
    InflateRect(&inner, -1, -1);
    inner.left -= 1;
    inner.top -= 1;
    DrawEdge1(hdc, inner, GetSysColor(COLOR_BTNFACE), GetSysColor(COLOR_BTNSHADOW));
}

// The arrow's triangle, pointing back (up / left) or forward, centred in `r`.
void DrawTriangle(HDC hdc, const RECT& r, bool vertical, bool forward, bool shifted, COLORREF color) {
    // In a 16 by 16 knob the size is 4: a forward triangle has its tip 2 pixels past the centre
    // and its widest row, 7 pixels, 1 pixel before it.
    const int size = std::max(2, std::min(r.right - r.left, r.bottom - r.top) / 4);
    const int cx = (r.left + r.right) / 2 + (shifted ? 1 : 0);
    const int cy = (r.top + r.bottom) / 2 + (shifted ? 1 : 0);
    for (int i = 0; i < size; ++i) {
        // Row i counts from the tip: one pixel, then three, five...
        const int along = forward ? (size / 2 - i) : (i - size / 2);
        RECT line;
        if (vertical)
            line = RECT{static_cast<int16_t>(cx - i), static_cast<int16_t>(cy + along),
                        static_cast<int16_t>(cx + i + 1), static_cast<int16_t>(cy + along + 1)};
        else
            line = RECT{static_cast<int16_t>(cx + along), static_cast<int16_t>(cy - i),
                        static_cast<int16_t>(cx + along + 1), static_cast<int16_t>(cy + i + 1)};
        FillColor(hdc, line, color);
    }
}

void Paint(HWND hwnd, HDC hdc, const ScrollBarState& s) {
    RECT client;
    GetClientRect(hwnd, &client);
    const bool vertical = Vertical(hwnd);
    const ScrollGeometry g = GeometryOf(hwnd, s);
    const HBRUSH shaftBrush = ControlColors(hwnd, hdc, CTLCOLOR_SCROLLBAR);
    const int length = vertical ? client.bottom : client.right;

    const RECT shaft = Span(vertical, g.shaftStart(), g.shaftEnd(), client);
    // The shaft goes first because the rest is laid over it; the inversion below also needs a
    // freshly filled shaft, as inverting twice would cancel out.
    FillRect(hdc, &shaft, shaftBrush);
    FrameColor(hdc, shaft, GetSysColor(COLOR_WINDOWFRAME));
    if (s.pressed == ScrollPart::PageUp || s.pressed == ScrollPart::PageDown) {
        if (s.over && g.hasThumb()) {
            RECT page = s.pressed == ScrollPart::PageUp ? Span(vertical, g.shaftStart() + 1, g.thumbStart(), client)
                                                        : Span(vertical, g.thumbEnd(), g.shaftEnd() - 1, client);
            // Only the sides across the bar are drawn in here, to spare the shaft's frame; the end
            // at the arrow was already moved by one pixel above.
            InflateRect(&page, vertical ? -1 : 0, vertical ? 0 : -1);
            InvertRect(hdc, &page);
        }
    }

    const bool usable = IsWindowEnabled(hwnd) && s.range.max > s.range.min;
    const COLORREF arrowColor = GetSysColor(usable ? COLOR_BTNTEXT : COLOR_GRAYTEXT);
    const RECT back = Span(vertical, 0, g.arrowLength(), client);
    const RECT forward = Span(vertical, length - g.arrowLength(), length, client);
    const bool backDown = s.pressed == ScrollPart::LineUp && s.over;
    const bool forwardDown = s.pressed == ScrollPart::LineDown && s.over;
    DrawKnob(hdc, back, backDown);
    DrawTriangle(hdc, back, vertical, false, backDown, arrowColor);
    DrawKnob(hdc, forward, forwardDown);
    DrawTriangle(hdc, forward, vertical, true, forwardDown, arrowColor);

    if (g.hasThumb() && IsWindowEnabled(hwnd)) {
        // During a drag the thumb follows the mouse, not the range, which stays as it is until the
        // parent sets a new position.
        const int start = s.pressed == ScrollPart::Thumb ? s.dragStart : g.thumbStart();
        const RECT thumb = Span(vertical, start, start + (g.thumbEnd() - g.thumbStart()), client);
        DrawKnob(hdc, thumb, false);
        if (s.focused) {
            RECT focus = thumb;
            InflateRect(&focus, -3, -3);
            DrawFocusRect(hdc, &focus);
        }
    }
}

// ---- Mouse and keys ------------------------------------------------------------------------

LRESULT OnLButtonDown(HWND hwnd, ScrollBarState& s, LPARAM lParam) {
    if ((GetWindowLong(hwnd, GWL_STYLE) & WS_TABSTOP) && GetFocus() != hwnd) SetFocus(hwnd);
    // Taking the focus sends messages to other windows, and one of their handlers may have
    // destroyed this bar.
    if (!IsWindow(hwnd)) return 0;
    const ScrollGeometry g = GeometryOf(hwnd, s);
    const int along = AlongOf(hwnd, lParam);
    const ScrollPart part = g.hit(along);
    if (part == ScrollPart::None) return 0;
    s.pressed = part;
    s.over = true;
    s.lastAlong = along;
    SetCapture(hwnd);
    if (part == ScrollPart::Thumb) {
        // Keeps the thumb from jumping to the pointer: taken at 46 with its start at 40, grab is
        // 6, and a move to 60 puts the start at 54.
        s.grab = along - g.thumbStart();
        s.dragStart = g.thumbStart();
        // Starting from the current position means that the first SB_THUMBTRACK goes out only once
        // the drag reaches a different one.
        s.trackPos = s.range.pos;
        Redraw(hwnd);
        return 0;
    }
    Redraw(hwnd);
    // The first step is sent at once, so a short click scrolls exactly one step; the timer only
    // adds repeats.
    Notify(hwnd, CodeOf(part));
    if (IsWindow(hwnd)) SetTimer(hwnd, kRepeatTimerId, kFirstRepeatMs, nullptr);
    return 0;
}

LRESULT OnMouseMove(HWND hwnd, ScrollBarState& s, LPARAM lParam) {
    if (s.pressed == ScrollPart::None) return 0;
    const ScrollGeometry g = GeometryOf(hwnd, s);
    const int along = AlongOf(hwnd, lParam);
    s.lastAlong = along;
    if (s.pressed == ScrollPart::Thumb) {
        // The furthest start at which the whole thumb still fits: with a shaft from 16 to 116 and
        // a thumb of 20, that is 96.
        const int travelEnd = g.shaftEnd() - (g.thumbEnd() - g.thumbStart());
        s.dragStart = std::clamp(along - s.grab, g.shaftStart(), travelEnd);
        const int pos = g.positionForThumbAt(s.dragStart);
        Redraw(hwnd);
        if (pos != s.trackPos) {
            // Stored before the parent is told, so a mouse move handled during the notification
            // compares with the new position.
            s.trackPos = pos;
            Notify(hwnd, SB_THUMBTRACK, pos);
        }
        return 0;
    }
    // Off the pressed part the bar looks released and repeats send nothing, but the press itself
    // lasts until the button goes up; coming back resumes it.
    const bool over = g.hit(along) == s.pressed;
    if (over != s.over) {
        s.over = over;
        Redraw(hwnd);
    }
    return 0;
}

LRESULT OnLButtonUp(HWND hwnd, ScrollBarState& s) {
    if (s.pressed == ScrollPart::None) return 0;
    const ScrollPart part = s.pressed;
    // Cleared before the capture is released and the parent is told, so messages arriving
    // meanwhile find the bar idle.
    s.pressed = ScrollPart::None;
    s.over = false;
    KillTimer(hwnd, kRepeatTimerId);
    ReleaseCapture();
    Redraw(hwnd);
    if (part == ScrollPart::Thumb) {
        // Sent even when the thumb never moved; trackPos then still holds the position from the
        // button press.
        Notify(hwnd, SB_THUMBPOSITION, s.trackPos);
        if (!IsWindow(hwnd)) return 0;
    }
    Notify(hwnd, SB_ENDSCROLL);
    return 0;
}

// Held down on an arrow or the shaft, the action repeats while the mouse stays on it; in the
// shaft it stops once the thumb has come to the mouse.
void Repeat(HWND hwnd, ScrollBarState& s) {
    // This also stops a timer that was set after the button had already gone up, which can happen
    // when the parent processes messages during the first notification.
    if (s.pressed == ScrollPart::None || s.pressed == ScrollPart::Thumb) {
        KillTimer(hwnd, kRepeatTimerId);
        return;
    }
    SetTimer(hwnd, kRepeatTimerId, kRepeatMs, nullptr);
    // The parent may have moved the thumb since the last tick, so the hit test needs new geometry.
    // A timer message carries no mouse position; lastAlong stands in for it.
    const ScrollGeometry g = GeometryOf(hwnd, s);
    s.over = g.hit(s.lastAlong) == s.pressed;
    if (s.over) Notify(hwnd, CodeOf(s.pressed));
    if (IsWindow(hwnd)) Redraw(hwnd);
}

// Both pairs of arrow keys work whichever way the bar lies. `code` is left untouched when the key
// is not a scrolling key.
bool KeyCode(WPARAM key, UINT& code) {
    switch (key) {
    case VK_LEFT:
    case VK_UP: code = SB_LINEUP; return true;
    case VK_RIGHT:
    case VK_DOWN: code = SB_LINEDOWN; return true;
    case VK_PRIOR: code = SB_PAGEUP; return true;
    case VK_NEXT: code = SB_PAGEDOWN; return true;
    case VK_HOME: code = SB_TOP; return true;
    case VK_END: code = SB_BOTTOM; return true;
    default: return false;
    }
}

LRESULT OnNcDestroy(HWND hwnd, WPARAM wParam, LPARAM lParam) {
    DropState(hwnd);
    return DefWindowProc(hwnd, WM_NCDESTROY, wParam, lParam);
}

LRESULT OnPaint(HWND hwnd, const ScrollBarState& s) {
    PaintScope paint(hwnd);
    Paint(hwnd, paint.dc(), s);
    return 0;
}

LRESULT OnEnable(HWND hwnd) {
    // Paint greys the arrows and leaves out the thumb of a disabled bar, so the whole bar changes.
    Redraw(hwnd);
    return 0;
}

// The focus shows on the thumb.
LRESULT OnFocusChange(HWND hwnd, ScrollBarState& s, bool focused) {
    s.focused = focused;
    Redraw(hwnd);
    return 0;
}

LRESULT OnTimer(HWND hwnd, ScrollBarState& s, WPARAM timerId) {
    if (timerId == kRepeatTimerId) Repeat(hwnd, s);
    return 0;
}

// The arrow keys, Page Up and Down, Home and End scroll as the parts of the bar do; other keys
// go to DefWindowProc.
LRESULT OnKeyDown(HWND hwnd, WPARAM wParam, LPARAM lParam) {
    UINT code = 0;
    if (!KeyCode(wParam, code)) return DefWindowProc(hwnd, WM_KEYDOWN, wParam, lParam);
    // No timer is needed here: a key held down produces repeated WM_KEYDOWN messages, each sending
    // one step.
    Notify(hwnd, code);
    return 0;
}

// Letting go of a scrolling key ends the scroll.
LRESULT OnKeyUp(HWND hwnd, WPARAM wParam, LPARAM lParam) {
    UINT code = 0;
    if (!KeyCode(wParam, code)) return DefWindowProc(hwnd, WM_KEYUP, wParam, lParam);
    Notify(hwnd, SB_ENDSCROLL);
    return 0;
}

}  // namespace

bool GetScrollBarRange(HWND hwnd, ScrollRange& range) {
    const std::shared_ptr<ScrollBarState> s = State(hwnd);
    if (!s) return false;
    range = s->range;
    return true;
}

// Stores the range as given; SetScrollPos and SetScrollRange have already put the position within
// it. The parent is not notified, so it can call this while handling a scroll message without
// causing another. A drag in progress keeps its own thumb place.
bool SetScrollBarRange(HWND hwnd, const ScrollRange& range, bool redraw) {
    const std::shared_ptr<ScrollBarState> s = State(hwnd);
    if (!s) return false;
    s->range = range;
    if (redraw) Redraw(hwnd);
    return true;
}

LRESULT ScrollBarProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    std::shared_ptr<ScrollBarState> s = State(hwnd);
    // The first message of any kind creates the state. WM_NCDESTROY is left out, so that none is
    // made just to be dropped.
    if (!s && message != WM_NCDESTROY) s = CreateState<ScrollBarState>(hwnd);
    if (!s) return DefWindowProc(hwnd, message, wParam, lParam);

    switch (message) {
    case WM_NCDESTROY: return OnNcDestroy(hwnd, wParam, lParam);
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: return OnPaint(hwnd, *s);
    case WM_ENABLE: return OnEnable(hwnd);
    // Inside a dialog this brings the arrow keys to the bar instead of letting them move the
    // focus.
    case WM_GETDLGCODE: return DLGC_WANTARROWS;
    case WM_SETFOCUS: return OnFocusChange(hwnd, *s, true);
    case WM_KILLFOCUS: return OnFocusChange(hwnd, *s, false);
    // The second of two quick clicks can arrive as a double-click; treating it as a press keeps
    // fast clicking from losing steps.
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: return OnLButtonDown(hwnd, *s, lParam);
    case WM_MOUSEMOVE: return OnMouseMove(hwnd, *s, lParam);
    case WM_LBUTTONUP: return OnLButtonUp(hwnd, *s);
    case WM_TIMER: return OnTimer(hwnd, *s, wParam);
    case WM_KEYDOWN: return OnKeyDown(hwnd, wParam, lParam);
    case WM_KEYUP: return OnKeyUp(hwnd, wParam, lParam);
    default: return DefWindowProc(hwnd, message, wParam, lParam);
    }
}

}  // namespace dw::controls

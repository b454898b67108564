// Rectangle arithmetic; right and bottom are exclusive, as everywhere in Windows.
#include <algorithm>

#include "win16/user.h"

namespace {
// Keeps the low 16 bits that a RECT field holds, so larger results wrap: 40000 becomes -25536.
int16_t S(int value) { return static_cast<int16_t>(value); }
}  // namespace

void SetRect(LPRECT rect, int left, int top, int right, int bottom) {
    if (rect) *rect = RECT{S(left), S(top), S(right), S(bottom)};
}

// A null or inverted rectangle counts as empty too.
BOOL IsRectEmpty(LPCRECT rect) { return !rect || rect->right <= rect->left || rect->bottom <= rect->top; }

BOOL IntersectRect(LPRECT dst, LPCRECT a, LPCRECT b) {
    if (!dst || !a || !b) return FALSE;
    // Built in a local first, so dst may be a or b itself. 0,0,10,10 and 5,5,20,20 give 5,5,10,10.
    const RECT r{std::max(a->left, b->left), std::max(a->top, b->top), std::min(a->right, b->right),
                 std::min(a->bottom, b->bottom)};
    if (IsRectEmpty(&r)) {
        *dst = RECT{};
        return FALSE;
    }
    *dst = r;
    return TRUE;
}

BOOL UnionRect(LPRECT dst, LPCRECT a, LPCRECT b) {
    if (!dst || !a || !b) return FALSE;
    // An empty rectangle adds nothing, wherever its coordinates lie; two empty ones give all
    // zeros.
    if (IsRectEmpty(a)) {
        *dst = IsRectEmpty(b) ? RECT{} : *b;
    } else if (IsRectEmpty(b)) {
        *dst = *a;
    } else {
        *dst = RECT{std::min(a->left, b->left), std::min(a->top, b->top), std::max(a->right, b->right),
                    std::max(a->bottom, b->bottom)};
    }
    return !IsRectEmpty(dst);
}

void OffsetRect(LPRECT rect, int dx, int dy) {
    if (!rect) return;
    *rect = RECT{S(rect->left + dx), S(rect->top + dy), S(rect->right + dx), S(rect->bottom + dy)};
}

// Negative amounts shrink and may turn the rectangle inside out: sides 0 and 10 with dx -6 become
// 6 and 4, which IsRectEmpty takes as empty.
void InflateRect(LPRECT rect, int dx, int dy) {
    if (!rect) return;
    *rect = RECT{S(rect->left - dx), S(rect->top - dy), S(rect->right + dx), S(rect->bottom + dy)};
}

BOOL PtInRect(LPCRECT rect, POINT point) {
    // In 0,0,10,10 the point 9,9 is inside and 10,10 is not.
    return rect && point.x >= rect->left && point.x < rect->right && point.y >= rect->top && point.y < rect->bottom;
}

BOOL EqualRect(LPCRECT a, LPCRECT b) {
    return a && b && a->left == b->left && a->top == b->top && a->right == b->right && a->bottom == b->bottom;
}

// Integer rectangles for the drawing code: right and bottom are exclusive, as in RECT.
#pragma once

#include <algorithm>

#include "platform/video/damage.h"
#include "win16/types.h"

namespace dw::gdi {

// Half-open edges let neighbouring rectangles share a coordinate without overlapping. Nothing here
// reorders the edges, so an inverted rectangle stays inverted.
struct Rect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    static Rect From(const RECT& r) { return {r.left, r.top, r.right, r.bottom}; }
    // Sized(10, 20, 32, 32) ends at right 42 and bottom 52, one past the last pixel.
    static Rect Sized(int x, int y, int width, int height) { return {x, y, x + width, y + height}; }

    int width() const { return right - left; }
    int height() const { return bottom - top; }
    bool empty() const { return right <= left || bottom <= top; }
    bool contains(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }

    // Rectangles that do not meet give inverted edges: 0..10 with 20..30 gives left 20, right 10.
    // Test empty() before using width().
    Rect intersect(const Rect& o) const {
        return {std::max(left, o.left), std::max(top, o.top), std::min(right, o.right), std::min(bottom, o.bottom)};
    }
    Rect offset(int dx, int dy) const { return {left + dx, top + dy, right + dx, bottom + dy}; }
    video::PixelRect pixels() const { return {left, top, right, bottom}; }
};

}  // namespace dw::gdi

// Damage: the rectangles of a surface that were drawn, kept so that fills, transfers and the
// screen redo only what changed.
#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

namespace dw::video {

// A rectangle of pixels; right and bottom are exclusive, as in RECT. The drawing code above
// knows it as gdi::Rect.
struct PixelRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    static PixelRect Sized(int x, int y, int width, int height) { return {x, y, x + width, y + height}; }

    int width() const { return right - left; }
    int height() const { return bottom - top; }
    bool empty() const { return right <= left || bottom <= top; }
    bool contains(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
    long area() const { return empty() ? 0 : static_cast<long>(right - left) * (bottom - top); }
    PixelRect intersect(const PixelRect& o) const {
        return {std::max(left, o.left), std::max(top, o.top), std::min(right, o.right), std::min(bottom, o.bottom)};
    }
    PixelRect unite(const PixelRect& o) const {
        if (empty()) return o;
        if (o.empty()) return *this;
        return {std::min(left, o.left), std::min(top, o.top), std::max(right, o.right), std::max(bottom, o.bottom)};
    }
    PixelRect offset(int dx, int dy) const { return {left + dx, top + dy, right + dx, bottom + dy}; }
    bool contains(const PixelRect& o) const {
        return o.left >= left && o.top >= top && o.right <= right && o.bottom <= bottom;
    }
    bool operator==(const PixelRect&) const = default;
};

// A bounded list of rectangles that together cover everything added to it. A rectangle inside
// the last one added is not kept again; past the bound, a new rectangle is merged into the
// last one, so the list covers more than was added but never less.
class RectList {
public:
    static constexpr size_t kMaxRects = 1024;

    void add(const PixelRect& r);
    void clear() { rects_.clear(); }
    bool empty() const { return rects_.empty(); }
    const std::vector<PixelRect>& rects() const { return rects_; }
    // Drops every rectangle that lies wholly inside `r`.
    void removeInside(const PixelRect& r);

private:
    std::vector<PixelRect> rects_;
};

// Joins rectangles that overlap or touch, when the union is not much larger than the two, so
// that fewer and larger rectangles go on to the screen. Empty ones are dropped.
void Coalesce(std::vector<PixelRect>& rects);

// Damage tracking is on unless switched off. Off, every fill, transfer and presentation
// works on the whole surface: the straightforward reference that tests and benchmarks
// compare against. Meant to be set while no drawing is under way.
void SetDamageTracking(bool on);
bool DamageTracking();

}  // namespace dw::video

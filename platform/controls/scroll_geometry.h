// Where the parts of a scroll bar lie and what a point on it hits. Works along the bar's own
// axis (x for a horizontal bar, y for a vertical one), so both orientations share it.
#pragma once

namespace dw::controls {

enum class ScrollPart { None, LineUp, PageUp, Thumb, PageDown, LineDown };

struct ScrollRange {
    int min = 0;
    int max = 100;
    int pos = 0;
};

class ScrollGeometry {
public:
    // `length` along the axis, `thickness` across it.
    ScrollGeometry(int length, int thickness, const ScrollRange& range);

    // Each arrow is square, or half the bar when the bar is too short for two squares.
    int arrowLength() const { return arrow_; }
    int shaftStart() const { return arrow_; }
    int shaftEnd() const { return length_ - arrow_; }
    // The thumb is as long as an arrow; there is none when the range is empty or the shaft
    // is too short to hold it.
    bool hasThumb() const { return thumb_ > 0; }
    int thumbStart() const { return thumbStart_; }
    int thumbEnd() const { return thumbStart_ + thumb_; }

    ScrollPart hit(int along) const;
    // The position that puts the thumb's start at `thumbStart` (a dragged thumb), rounded to
    // the nearest step and kept in the range.
    int positionForThumbAt(int thumbStart) const;
    // The thumb start that shows `pos`.
    int thumbStartFor(int pos) const;

private:
    int length_;
    int arrow_;
    int thumb_ = 0;
    int thumbStart_ = 0;
    ScrollRange range_;
};

}  // namespace dw::controls

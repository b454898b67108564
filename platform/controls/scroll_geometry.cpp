/*
 * Splits a scroll bar into arrows, shaft and thumb in the constructor, then maps positions to
 * thumb places and back, and points to parts, by arithmetic on those stored lengths.
 */
#include "platform/controls/scroll_geometry.h"

#include <algorithm>

namespace dw::controls {

ScrollGeometry::ScrollGeometry(int length, int thickness, const ScrollRange& range)
    : length_(std::max(0, length)), range_(range) {
    arrow_ = std::min(std::max(0, thickness), length_ / 2);
    const int shaft = shaftEnd() - shaftStart();
    // A thumb needs two pixels of travel: length 50 and thickness 16 leave a shaft of 18, just
    // enough. thumb_ is set before thumbStartFor, which subtracts it from the travel.
    if (range_.max > range_.min && shaft >= arrow_ + 2 && arrow_ > 0) {
        thumb_ = arrow_;
        thumbStart_ = thumbStartFor(range_.pos);
    }
}

int ScrollGeometry::thumbStartFor(int pos) const {
    const int travel = shaftEnd() - shaftStart() - thumb_;
    const int span = range_.max - range_.min;
    if (span <= 0 || travel <= 0) return shaftStart();
    const int clamped = std::clamp(pos, range_.min, range_.max);
    return shaftStart() + static_cast<int>(static_cast<long long>(clamped - range_.min) * travel / span);
}

int ScrollGeometry::positionForThumbAt(int thumbStart) const {
    const int travel = shaftEnd() - shaftStart() - thumb_;
    const int span = range_.max - range_.min;
    if (span <= 0 || travel <= 0) return range_.min;
    const int offset = std::clamp(thumbStart - shaftStart(), 0, travel);
    // Half the travel is added to round to the nearest step: offset 2 of travel 3 over a span of
    // 100 gives 201 / 3 = 67.
    return range_.min + static_cast<int>((static_cast<long long>(offset) * span + travel / 2) / travel);
}

ScrollPart ScrollGeometry::hit(int along) const {
    if (along < 0 || along >= length_) return ScrollPart::None;
    if (along < shaftStart()) return ScrollPart::LineUp;
    if (along >= shaftEnd()) return ScrollPart::LineDown;
    if (!hasThumb()) return ScrollPart::None;
    if (along < thumbStart()) return ScrollPart::PageUp;
    if (along >= thumbEnd()) return ScrollPart::PageDown;
    return ScrollPart::Thumb;
}

}  // namespace dw::controls

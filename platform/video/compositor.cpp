/*
 * Composes the screen picture by copying layer pixels row by row, bottom layer first, over a plain
 * background. A first call, or one where the layers or the target differ from what was recorded,
 * redoes the whole target. Otherwise each surface's logged changes are moved into target
 * coordinates, merged, and only those rectangles are composed. Every call ends by recording ids,
 * serials and places, which the next call compares with, so one Compositor has to keep seeing the
 * same target to save work.
 */
#include "platform/video/compositor.h"

#include <algorithm>
#include <cstring>

namespace dw::video {

namespace {

// The part of the target that a layer covers (64-bit so that far-off positions cannot
// overflow), clipped to `within`.
PixelRect Placed(const Layer& layer, const PixelRect& within) {
    const int64_t left = std::max<int64_t>(layer.x, within.left);
    const int64_t top = std::max<int64_t>(layer.y, within.top);
    const int64_t right = std::min<int64_t>(static_cast<int64_t>(layer.x) + layer.surface->width(), within.right);
    const int64_t bottom = std::min<int64_t>(static_cast<int64_t>(layer.y) + layer.surface->height(), within.bottom);
    if (left >= right || top >= bottom) return {};
    return {static_cast<int>(left), static_cast<int>(top), static_cast<int>(right), static_cast<int>(bottom)};
}

// Composes `area` of the target from scratch; `rowOf` gives the target's rows to write.
template <typename RowOf>
void ComposeArea(const std::vector<Layer>& layers, uint32_t background, const PixelRect& area, RowOf rowOf) {
    size_t first = 0;
    bool covered = false;
    // Searches from the top layer down for one that fills the whole area, since nothing beneath it
    // can show. With three layers where layers[1] covers the area, first becomes 1, and both
    // layers[0] and the background fill are skipped.
    for (size_t i = layers.size(); i-- > 0 && !covered;) {
        if (layers[i].surface != nullptr && Placed(layers[i], area) == area) {
            first = i;
            covered = true;
        }
    }
    if (!covered) {
        for (int y = area.top; y < area.bottom; ++y) std::fill(rowOf(y) + area.left, rowOf(y) + area.right, background);
    }
    for (size_t i = first; i < layers.size(); ++i) {
        const Layer& layer = layers[i];
        if (layer.surface == nullptr) continue;
        const PixelRect r = Placed(layer, area);
        if (r.empty()) continue;
        const size_t bytes = static_cast<size_t>(r.right - r.left) * sizeof(uint32_t);
        for (int y = r.top; y < r.bottom; ++y) {
            // Target coordinates become surface coordinates by subtracting the layer's position:
            // for a layer at x = -10 clipped to r.left = 0, copying starts at source column 10.
            std::memcpy(rowOf(y) + r.left, layer.surface->row(y - layer.y) + (r.left - layer.x), bytes);
        }
    }
}

}  // namespace

void ComposeLayers(const std::vector<Layer>& layers, uint32_t background, Surface& target) {
    ComposeArea(layers, background, target.bounds(), [&](int y) { return target.row(y); });
}

bool Compositor::sameLayers(const std::vector<Layer>& layers) const {
    if (layers.size() != seen_.size()) return false;
    for (size_t i = 0; i < layers.size(); ++i) {
        const Layer& l = layers[i];
        const Seen& s = seen_[i];
        if (l.surface == nullptr) {
            // A missing surface was recorded with id 0, so it matches only such an entry; its
            // position does not matter.
            if (s.surfaceId != 0) return false;
            continue;
        }
        if (s.surfaceId != l.surface->id() || s.x != l.x || s.y != l.y || s.width != l.surface->width() ||
            s.height != l.surface->height()) {
            return false;
        }
    }
    return true;
}

const std::vector<PixelRect>& Compositor::compose(const std::vector<Layer>& layers, uint32_t background,
                                                  Surface& target) {
    damage_.clear();
    const PixelRect all = target.bounds();
    std::vector<PixelRect> own;
    // The order matters: sameLayers() has to hold before seen_[i] may be indexed below. Changes in
    // `own` mean somebody else drew on the target, so its old pixels cannot be kept.
    bool whole = !DamageTracking() || targetId_ != target.id() || !sameLayers(layers) ||
                 !target.changesSince(targetSerial_, own) || !own.empty();
    for (size_t i = 0; i < layers.size() && !whole; ++i) {
        const Layer& layer = layers[i];
        if (layer.surface == nullptr) continue;
        const PixelRect placed = Placed(layer, all);
        if (placed.empty()) continue;
        const size_t before = damage_.size();
        // The surface's rectangles are appended after `before`. When it cannot tell what changed,
        // anything appended is cut off again and the layer's whole visible part is taken instead.
        if (!layer.surface->changesSince(seen_[i].serial, damage_)) {
            damage_.resize(before);
            damage_.push_back(placed);
            continue;
        }
        // With the layer at (100, 50), a change {0, 0, 10, 10} becomes {100, 50, 110, 60}. Changes
        // outside the target turn into empty rectangles, which Coalesce() drops.
        for (size_t k = before; k < damage_.size(); ++k)
            damage_[k] = damage_[k].offset(layer.x, layer.y).intersect(placed);
    }
    if (whole) {
        damage_.assign(1, all);
    } else {
        Coalesce(damage_);
    }
    for (const PixelRect& area : damage_) {
        ComposeArea(layers, background, area, [&](int y) { return target.drawRow(y); });
        target.drawn(area);
    }
    targetId_ = target.id();
    // Read after the drawn() calls above, so that the next call does not take this composition for
    // a foreign change to the target.
    targetSerial_ = target.changeSerial();
    seen_.clear();
    for (const Layer& l : layers) {
        if (l.surface == nullptr) {
            seen_.push_back({0, 0, 0, 0, 0, 0});
        } else {
            seen_.push_back(
                {l.surface->id(), l.surface->changeSerial(), l.x, l.y, l.surface->width(), l.surface->height()});
        }
    }
    return damage_;
}

}  // namespace dw::video

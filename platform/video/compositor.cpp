#include "video/compositor.h"

#include <algorithm>
#include <cstring>

namespace dw::video {

namespace {

bool Covers(const Layer& layer, const Surface& target) {
    return layer.surface != nullptr && layer.x <= 0 && layer.y <= 0 &&
           static_cast<int64_t>(layer.x) + layer.surface->width() >= target.width() &&
           static_cast<int64_t>(layer.y) + layer.surface->height() >= target.height();
}

void CopyClipped(const Layer& layer, Surface& target) {
    const Surface& source = *layer.surface;
    // 64-bit so that far-off positions cannot overflow.
    const int64_t left = std::max<int64_t>(layer.x, 0);
    const int64_t top = std::max<int64_t>(layer.y, 0);
    const int64_t right = std::min<int64_t>(static_cast<int64_t>(layer.x) + source.width(), target.width());
    const int64_t bottom = std::min<int64_t>(static_cast<int64_t>(layer.y) + source.height(), target.height());
    if (left >= right || top >= bottom) return;
    const size_t bytes = static_cast<size_t>(right - left) * sizeof(uint32_t);
    for (int64_t y = top; y < bottom; ++y) {
        const uint32_t* from = source.row(static_cast<int>(y - layer.y)) + (left - layer.x);
        std::memcpy(target.row(static_cast<int>(y)) + left, from, bytes);
    }
}

}  // namespace

void ComposeLayers(const std::vector<Layer>& layers, uint32_t background, Surface& target) {
    size_t first = 0;
    bool covered = false;
    for (size_t i = layers.size(); i-- > 0 && !covered;) {
        if (Covers(layers[i], target)) {
            first = i;
            covered = true;
        }
    }
    if (!covered) {
        std::fill_n(target.pixels(), static_cast<size_t>(target.width()) * target.height(), background);
    }
    for (size_t i = first; i < layers.size(); ++i) {
        if (layers[i].surface != nullptr) CopyClipped(layers[i], target);
    }
}

}  // namespace dw::video

#include "platform/video/damage.h"

#include <atomic>

namespace dw::video {
namespace {

std::atomic<bool> g_tracking{true};

// Two rectangles are worth joining when they overlap or touch and their union adds at most a
// little area that neither covers (a row of a typical icon's width).
constexpr long kSlackPixels = 256;

bool WorthJoining(const PixelRect& a, const PixelRect& b) {
    if (a.left > b.right || b.left > a.right || a.top > b.bottom || b.top > a.bottom) return false;
    const long shared = a.intersect(b).area();
    return a.unite(b).area() <= a.area() + b.area() - shared + kSlackPixels;
}

}  // namespace

void RectList::add(const PixelRect& r) {
    if (r.empty()) return;
    if (!rects_.empty()) {
        PixelRect& last = rects_.back();
        if (last.contains(r)) return;
        if (r.contains(last)) {
            last = r;
            return;
        }
        if (rects_.size() >= kMaxRects) {
            last = last.unite(r);
            return;
        }
    }
    rects_.push_back(r);
}

void RectList::removeInside(const PixelRect& r) {
    std::erase_if(rects_, [&](const PixelRect& e) { return r.contains(e); });
}

void Coalesce(std::vector<PixelRect>& rects) {
    std::erase_if(rects, [](const PixelRect& r) { return r.empty(); });
    // A few sweeps over the list sorted by top edge; each joins what it can.
    for (int pass = 0; pass < 4; ++pass) {
        std::sort(rects.begin(), rects.end(), [](const PixelRect& a, const PixelRect& b) { return a.top < b.top; });
        bool joined = false;
        for (size_t i = 0; i < rects.size(); ++i) {
            if (rects[i].empty()) continue;
            for (size_t j = i + 1; j < rects.size() && rects[j].top <= rects[i].bottom; ++j) {
                if (rects[j].empty() || !WorthJoining(rects[i], rects[j])) continue;
                rects[i] = rects[i].unite(rects[j]);
                rects[j] = PixelRect{};
                joined = true;
            }
        }
        std::erase_if(rects, [](const PixelRect& r) { return r.empty(); });
        if (!joined) break;
    }
}

void SetDamageTracking(bool on) { g_tracking = on; }

bool DamageTracking() { return g_tracking; }

}  // namespace dw::video

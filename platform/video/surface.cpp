// Surface pixel memory comes from a small pool of released buffers. A frame-sized bitmap that
// is created and deleted every frame then reuses the same memory instead of mapping fresh
// pages (and faulting them in) each time, and, since the buffer still holds what was drawn on
// it, what is known of those pixels goes along: a fill of the whole new bitmap then only
// clears what the last frame drew.
#include "platform/video/surface.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <deque>
#include <mutex>
#include <new>
#include <stdexcept>
#include <vector>

namespace dw::video {
namespace {

// What is known of a released buffer's pixels.
struct Contents {
    int width = 0;
    bool uniformKnown = false;
    uint32_t uniform = 0;
    RectList drawn;
};

// Released buffers kept for reuse, matched by exact pixel count. Bounded by count and bytes;
// the longest-kept buffer goes first when a new one does not fit.
class SurfacePool {
public:
    static constexpr size_t kMaxBuffers = 16;
    static constexpr size_t kMaxBytes = 64u * 1024u * 1024u;

    uint32_t* take(size_t count, Contents& contents) {
        {
            std::lock_guard lock(mutex_);
            auto it = std::find_if(free_.begin(), free_.end(),
                                   [count](const Entry& e) { return e.count == count; });
            if (it != free_.end()) {
                uint32_t* p = it->pixels;
                contents = std::move(it->contents);
                bytes_ -= it->count * sizeof(uint32_t);
                free_.erase(it);
                ++stats_.reuses;
                return p;
            }
            ++stats_.allocations;
        }
        return new uint32_t[count];
    }

    void give(uint32_t* p, size_t count, Contents contents) {
        const size_t size = count * sizeof(uint32_t);
        std::vector<uint32_t*> evicted;
        {
            std::lock_guard lock(mutex_);
            if (size > kMaxBytes) {
                evicted.push_back(p);
            } else {
                while (!free_.empty() &&
                       (free_.size() >= kMaxBuffers || bytes_ + size > kMaxBytes)) {
                    evicted.push_back(free_.front().pixels);
                    bytes_ -= free_.front().count * sizeof(uint32_t);
                    free_.pop_front();
                }
                free_.push_back({p, count, std::move(contents)});
                bytes_ += size;
            }
        }
        for (uint32_t* e : evicted) delete[] e;
    }

    SurfacePoolStats stats() {
        std::lock_guard lock(mutex_);
        SurfacePoolStats s = stats_;
        s.pooledBuffers = free_.size();
        s.pooledBytes = bytes_;
        return s;
    }

    void trim() {
        std::deque<Entry> released;
        {
            std::lock_guard lock(mutex_);
            released.swap(free_);
            bytes_ = 0;
        }
        for (const Entry& e : released) delete[] e.pixels;
    }

private:
    struct Entry {
        uint32_t* pixels;
        size_t count;
        Contents contents;
    };
    std::mutex mutex_;
    std::deque<Entry> free_;
    size_t bytes_ = 0;
    SurfacePoolStats stats_{};
};

// Never destroyed, so that a surface released during static destruction still has its pool.
SurfacePool& Pool() {
    static SurfacePool* pool = new SurfacePool;
    return *pool;
}

size_t PixelCount(int width, int height) {
    if (width < 0 || height < 0) throw std::invalid_argument("negative surface size");
    return static_cast<size_t>(width) * static_cast<size_t>(height);
}

uint64_t NextSurfaceId() {
    static std::atomic<uint64_t> next{1};
    return next++;
}

long TotalArea(const std::vector<PixelRect>& rects, const PixelRect& within) {
    long total = 0;
    for (const PixelRect& r : rects) total += r.intersect(within).area();
    return total;
}

}  // namespace

void Surface::PoolDeleter::operator()(uint32_t* p) const {
    if (p) Pool().give(p, count, Contents{});
}

Surface::Surface(int width, int height)
    : width_(width), height_(height), pixels_(nullptr, PoolDeleter{PixelCount(width, height)}), id_(NextSurfaceId()) {
    const size_t count = pixels_.get_deleter().count;
    if (count == 0) return;
    Contents contents;
    pixels_.reset(Pool().take(count, contents));
    if (contents.width == width_ && contents.uniformKnown && DamageTracking()) {
        uniformKnown_ = true;
        uniform_ = contents.uniform;
        drawn_ = std::move(contents.drawn);
    }
}

Surface::~Surface() {
    settle();
    const size_t count = pixels_.get_deleter().count;
    if (count == 0) return;
    Contents contents;
    contents.width = width_;
    contents.uniformKnown = uniformKnown_;
    contents.uniform = uniform_;
    contents.drawn = std::move(drawn_);
    Pool().give(pixels_.release(), count, std::move(contents));
}

void Surface::settle() const {
    if (!DamageTracking()) untracked_ = true;
    if (!untracked_) return;
    untracked_ = false;
    uniformKnown_ = false;
    drawn_.clear();
    floor_ = ++serial_;
    log_.clear();
}

void Surface::logChange(const PixelRect& r) {
    if (r.empty()) return;
    if (!log_.empty() && log_.back().rect == r) {
        log_.back().serial = ++serial_;
        return;
    }
    log_.push_back({++serial_, r});
    if (log_.size() > kMaxLoggedChanges) {
        floor_ = log_.front().serial;
        log_.pop_front();
    }
}

void Surface::drawn(const PixelRect& area) {
    settle();
    const PixelRect r = area.intersect(bounds());
    if (r.empty()) return;
    logChange(r);
    if (uniformKnown_) drawn_.add(r);
}

void Surface::fill(const PixelRect& area, uint32_t pixel) {
    settle();
    const PixelRect r = area.intersect(bounds());
    if (r.empty()) return;
    auto fillRect = [&](const PixelRect& f) {
        if (f.empty()) return;
        // One row filled, the others copied from it: the library's copy is faster than a loop.
        const uint32_t* first = drawRow(f.top) + f.left;
        std::fill(drawRow(f.top) + f.left, drawRow(f.top) + f.right, pixel);
        const size_t bytes = static_cast<size_t>(f.right - f.left) * sizeof(uint32_t);
        for (int y = f.top + 1; y < f.bottom; ++y) std::memcpy(drawRow(y) + f.left, first, bytes);
        logChange(f);
    };
    const bool whole = r == bounds();
    if (uniformKnown_ && uniform_ == pixel && TotalArea(drawn_.rects(), r) < r.area()) {
        // Outside the drawn rectangles the pixels hold this colour already.
        for (const PixelRect& d : drawn_.rects()) fillRect(d.intersect(r));
        if (whole) drawn_.clear();
        else drawn_.removeInside(r);
        return;
    }
    fillRect(r);
    if (whole) {
        uniformKnown_ = DamageTracking();
        uniform_ = pixel;
        drawn_.clear();
    } else if (uniformKnown_ && uniform_ == pixel) {
        drawn_.removeInside(r);
    } else if (uniformKnown_) {
        drawn_.add(r);
    }
}

void Surface::copy(const PixelRect& r, const Surface& src, int srcLeft, int srcTop) {
    settle();
    if (r.empty()) return;
    const int dx = srcLeft - r.left;
    const int dy = srcTop - r.top;
    const size_t rowBytes = static_cast<size_t>(r.right - r.left) * sizeof(uint32_t);
    src.settle();
    const bool srcKnown = src.uniformKnown_ && DamageTracking();
    if (!(srcKnown && uniformKnown_ && src.uniform_ == uniform_)) {
        for (int y = r.top; y < r.bottom; ++y) std::memcpy(drawRow(y) + r.left, src.row(y + dy) + r.left + dx, rowBytes);
        logChange(r);
        if (uniformKnown_) drawn_.add(r);
        return;
    }
    // Both surfaces are one colour outside their drawn rectangles: only pixels inside one of
    // those can differ.
    std::vector<PixelRect> candidates;
    for (const PixelRect& d : drawn_.rects()) candidates.push_back(d.intersect(r));
    for (const PixelRect& s : src.drawn_.rects()) candidates.push_back(s.offset(-dx, -dy).intersect(r));
    Coalesce(candidates);
    if (TotalArea(candidates, r) >= r.area()) {
        // More to look at than the whole area: copying it all is cheaper than comparing.
        for (int y = r.top; y < r.bottom; ++y) std::memcpy(drawRow(y) + r.left, src.row(y + dy) + r.left + dx, rowBytes);
        logChange(r);
        candidates.clear();
    }
    for (const PixelRect& c : candidates) {
        const size_t bytes = static_cast<size_t>(c.right - c.left) * sizeof(uint32_t);
        // Each run of rows that differ is logged as one change.
        PixelRect changed;
        for (int y = c.top; y < c.bottom; ++y) {
            uint32_t* to = drawRow(y) + c.left;
            const uint32_t* from = src.row(y + dy) + c.left + dx;
            if (std::memcmp(to, from, bytes) == 0) {
                logChange(changed);
                changed = {};
                continue;
            }
            std::memcpy(to, from, bytes);
            changed = changed.unite({c.left, y, c.right, y + 1});
        }
        logChange(changed);
    }
    if (r == bounds()) drawn_.clear();
    else drawn_.removeInside(r);
    for (const PixelRect& s : src.drawn_.rects()) drawn_.add(s.offset(-dx, -dy).intersect(r));
}

bool Surface::changesSince(uint64_t serial, std::vector<PixelRect>& out) const {
    settle();
    if (serial < floor_ || serial > serial_ || !DamageTracking()) return false;
    auto first = std::upper_bound(log_.begin(), log_.end(), serial,
                                  [](uint64_t s, const Change& c) { return s < c.serial; });
    for (auto it = first; it != log_.end(); ++it) out.push_back(it->rect);
    return true;
}

SurfacePoolStats GetSurfacePoolStats() { return Pool().stats(); }

void TrimSurfacePool() { Pool().trim(); }

}  // namespace dw::video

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
#include <utility>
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
            auto it = std::find_if(free_.begin(), free_.end(), [count](const Entry& e) { return e.count == count; });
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
                while (!free_.empty() && (free_.size() >= kMaxBuffers || bytes_ + size > kMaxBytes)) {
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

class Surface::Buffer {
public:
    // A buffer of `count` pixels from the pool; `contents` gets what is known of them.
    Buffer(size_t count, Contents& contents) : count_(count), pixels_(Pool().take(count, contents)) {}
    ~Buffer() { Pool().give(pixels_, count_, std::move(contents)); }
    Buffer(const Buffer&) = delete;
    Buffer& operator=(const Buffer&) = delete;

    uint32_t* data() const { return pixels_; }
    size_t count() const { return count_; }

    // What the last surface using the buffer knew of its pixels, for the pool.
    Contents contents;

private:
    size_t count_;
    uint32_t* pixels_;
};

Surface::Surface(int width, int height) : width_(width), height_(height), id_(NextSurfaceId()) {
    const size_t count = PixelCount(width, height);
    if (count == 0) return;
    Contents contents;
    buffer_ = std::make_shared<Buffer>(count, contents);
    data_ = buffer_->data();
    if (contents.width == width_ && contents.uniformKnown && DamageTracking()) {
        uniformKnown_ = true;
        uniform_ = contents.uniform;
        drawn_ = std::move(contents.drawn);
    }
}

Surface::~Surface() {
    settle();
    releaseBuffer();
}

void Surface::releaseBuffer() {
    if (!buffer_) return;
    if (buffer_.use_count() == 1) {
        Contents& contents = buffer_->contents;
        contents.width = width_;
        contents.uniformKnown = uniformKnown_;
        contents.uniform = uniform_;
        contents.drawn = std::move(drawn_);
    }
    buffer_.reset();
    data_ = nullptr;
}

void Surface::unshare() {
    Contents unused;
    auto own = std::make_shared<Buffer>(buffer_->count(), unused);
    std::memcpy(own->data(), data_, own->count() * sizeof(uint32_t));
    buffer_ = std::move(own);
    data_ = buffer_->data();
}

void Surface::shareBuffer(const Surface& src) {
    releaseBuffer();
    buffer_ = src.buffer_;
    data_ = src.data_;
    uniformKnown_ = src.uniformKnown_;
    uniform_ = src.uniform_;
    drawn_ = src.drawn_;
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
        uint32_t* const first = drawRow(f.top) + f.left;
        const size_t bytes = static_cast<size_t>(f.right - f.left) * sizeof(uint32_t);
        if (pixel == 0) {
            // Black, every byte zero: the library's memset, in one call when the rows are whole.
            if (f.left == 0 && f.right == width_) std::memset(first, 0, bytes * static_cast<size_t>(f.bottom - f.top));
            else
                for (int y = f.top; y < f.bottom; ++y)
                    std::memset(first + static_cast<size_t>(y - f.top) * width_, 0, bytes);
        } else {
            // One row filled, the others copied from it: the library's copy is faster than a loop.
            std::fill(first, first + (f.right - f.left), pixel);
            uint32_t* to = first;
            for (int y = f.top + 1; y < f.bottom; ++y) std::memcpy(to += width_, first, bytes);
        }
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
    src.settle();
    const bool srcKnown = src.uniformKnown_ && DamageTracking();
    // The whole of a surface of the same size: share its buffer rather than copy it.
    const bool share = DamageTracking() && r == bounds() && dx == 0 && dy == 0 && src.width_ == width_ &&
                       src.height_ == height_ && buffer_ && src.buffer_;
    if (!(srcKnown && uniformKnown_ && src.uniform_ == uniform_)) {
        if (share) {
            shareBuffer(src);
        } else {
            copyRows(r, src, dx, dy);
            if (uniformKnown_) drawn_.add(r);
        }
        logChange(r);
        return;
    }
    // Both surfaces are one colour outside their drawn rectangles: only pixels inside one of
    // those can differ.
    std::vector<PixelRect> candidates;
    for (const PixelRect& d : drawn_.rects()) candidates.push_back(d.intersect(r));
    for (const PixelRect& s : src.drawn_.rects()) candidates.push_back(s.offset(-dx, -dy).intersect(r));
    if (share && TotalArea(candidates, r) >= r.area()) {
        // Sharing costs nothing, and working out what differs exactly would cost more than it
        // saves the screen: the whole counts as changed.
        logChange(r);
        shareBuffer(src);
        return;
    }
    Coalesce(candidates);
    if (TotalArea(candidates, r) >= r.area()) {
        // More to look at than the whole area: copying it all is cheaper than comparing.
        if (!share) copyRows(r, src, dx, dy);
        logChange(r);
        candidates.clear();
    }
    for (const PixelRect& c : candidates) {
        const size_t bytes = static_cast<size_t>(c.right - c.left) * sizeof(uint32_t);
        // Each run of rows that differ is logged as one change.
        PixelRect changed;
        for (int y = c.top; y < c.bottom; ++y) {
            const uint32_t* from = src.row(y + dy) + c.left + dx;
            if (std::memcmp(std::as_const(*this).row(y) + c.left, from, bytes) == 0) {
                logChange(changed);
                changed = {};
                continue;
            }
            if (!share) std::memcpy(drawRow(y) + c.left, from, bytes);
            changed = changed.unite({c.left, y, c.right, y + 1});
        }
        logChange(changed);
    }
    if (share) {
        shareBuffer(src);
        return;
    }
    if (r == bounds()) drawn_.clear();
    else drawn_.removeInside(r);
    for (const PixelRect& s : src.drawn_.rects()) drawn_.add(s.offset(-dx, -dy).intersect(r));
}

void Surface::copyRows(const PixelRect& r, const Surface& src, int dx, int dy) {
    const size_t rowBytes = static_cast<size_t>(r.right - r.left) * sizeof(uint32_t);
    uint32_t* to = drawRow(r.top) + r.left;
    const uint32_t* from = src.row(r.top + dy) + r.left + dx;
    for (int y = r.top; y < r.bottom; ++y, to += width_, from += src.width_) std::memcpy(to, from, rowBytes);
}

bool Surface::changesSince(uint64_t serial, std::vector<PixelRect>& out) const {
    settle();
    if (serial < floor_ || serial > serial_ || !DamageTracking()) return false;
    auto first =
        std::upper_bound(log_.begin(), log_.end(), serial, [](uint64_t s, const Change& c) { return s < c.serial; });
    for (auto it = first; it != log_.end(); ++it) out.push_back(it->rect);
    return true;
}

SurfacePoolStats GetSurfacePoolStats() { return Pool().stats(); }

void TrimSurfacePool() { Pool().trim(); }

}  // namespace dw::video

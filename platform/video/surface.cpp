// Surface pixel memory comes from a small pool of released buffers. A frame-sized bitmap that
// is created and deleted every frame then reuses the same memory instead of mapping fresh
// pages (and faulting them in) each time.
#include "video/surface.h"

#include <algorithm>
#include <deque>
#include <mutex>
#include <new>
#include <stdexcept>
#include <vector>

namespace dw::video {
namespace {

// Released buffers kept for reuse, matched by exact pixel count. Bounded by count and bytes;
// the longest-kept buffer goes first when a new one does not fit.
class SurfacePool {
public:
    static constexpr size_t kMaxBuffers = 16;
    static constexpr size_t kMaxBytes = 64u * 1024u * 1024u;

    uint32_t* take(size_t count) {
        {
            std::lock_guard lock(mutex_);
            auto it = std::find_if(free_.begin(), free_.end(),
                                   [count](const Entry& e) { return e.count == count; });
            if (it != free_.end()) {
                uint32_t* p = it->pixels;
                bytes_ -= it->count * sizeof(uint32_t);
                free_.erase(it);
                ++stats_.reuses;
                return p;
            }
            ++stats_.allocations;
        }
        return new uint32_t[count];
    }

    void give(uint32_t* p, size_t count) {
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
                free_.push_back({p, count});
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

}  // namespace

void Surface::PoolDeleter::operator()(uint32_t* p) const {
    if (p) Pool().give(p, count);
}

Surface::Surface(int width, int height)
    : width_(width), height_(height), pixels_(nullptr, PoolDeleter{PixelCount(width, height)}) {
    const size_t count = pixels_.get_deleter().count;
    if (count > 0) pixels_.reset(Pool().take(count));
}

Surface::~Surface() = default;

SurfacePoolStats GetSurfacePoolStats() { return Pool().stats(); }

void TrimSurfacePool() { Pool().trim(); }

}  // namespace dw::video

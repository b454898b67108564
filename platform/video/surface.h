// A block of 0x00RRGGBB pixels: the memory behind a bitmap or a top-level window.
#pragma once

#include <cstdint>
#include <memory>

namespace dw::video {

class Surface {
public:
    // Pixels are not cleared: a new surface holds whatever the pool gives it.
    Surface(int width, int height);
    ~Surface();
    Surface(const Surface&) = delete;
    Surface& operator=(const Surface&) = delete;

    int width() const { return width_; }
    int height() const { return height_; }
    uint32_t* pixels() { return pixels_.get(); }
    const uint32_t* pixels() const { return pixels_.get(); }
    uint32_t* row(int y) { return pixels_.get() + static_cast<size_t>(y) * width_; }
    const uint32_t* row(int y) const { return pixels_.get() + static_cast<size_t>(y) * width_; }

private:
    struct PoolDeleter {
        size_t count;
        void operator()(uint32_t* p) const;
    };
    int width_;
    int height_;
    std::unique_ptr<uint32_t[], PoolDeleter> pixels_;
};

// The pool behind surface memory: released pixel buffers are kept (up to a bound on count and
// bytes) and handed to the next surface of the same pixel count.
struct SurfacePoolStats {
    uint64_t allocations = 0;   // buffers that had to be allocated
    uint64_t reuses = 0;        // buffers taken from the pool
    size_t pooledBuffers = 0;   // buffers waiting in the pool now
    size_t pooledBytes = 0;
};
SurfacePoolStats GetSurfacePoolStats();
// Frees every buffer waiting in the pool.
void TrimSurfacePool();

}  // namespace dw::video

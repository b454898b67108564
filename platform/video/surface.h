// A block of 0x00RRGGBB pixels: the memory behind a bitmap or a top-level window.
//
// A surface keeps track of what was drawn on it, so that work can be limited to what changed:
// - what is known of its contents: all pixels outside a list of drawn rectangles are one
//   colour (after a fill of the whole surface), which lets a fill or a transfer skip pixels
//   that already hold what they would get;
// - a log of the rectangles changed, by serial number, which lets the screen redo only those.
// Drawing that says where it draws goes through fill(), copy() or drawRow() with drawn().
// Writing through the non-const pixels() or row() is allowed too: it makes the whole surface
// count as changed and its contents unknown (a pointer from them is for writing at once, not
// to be kept across a presentation).
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "platform/video/damage.h"

namespace dw::video {

class Surface {
public:
    // Pixels are not cleared: a new surface holds whatever the pool gives it (and, with a
    // buffer of the same width, what is known of those pixels).
    Surface(int width, int height);
    ~Surface();
    Surface(const Surface&) = delete;
    Surface& operator=(const Surface&) = delete;

    int width() const { return width_; }
    int height() const { return height_; }
    PixelRect bounds() const { return {0, 0, width_, height_}; }
    const uint32_t* pixels() const { return data_; }
    const uint32_t* row(int y) const { return data_ + static_cast<size_t>(y) * width_; }
    // Untracked writing: the whole surface counts as changed.
    uint32_t* pixels() {
        untracked_ = true;
        return writable();
    }
    uint32_t* row(int y) {
        untracked_ = true;
        return writable() + static_cast<size_t>(y) * width_;
    }

    // Tracked writing: a row to draw into, and then the rectangle that was drawn.
    uint32_t* drawRow(int y) { return writable() + static_cast<size_t>(y) * width_; }
    void drawn(const PixelRect& r);
    // Sets every pixel of `r` (clipped to the surface) to `pixel`, skipping pixels known to
    // hold it already.
    void fill(const PixelRect& r, uint32_t pixel);
    // Copies the pixels of `src` at (srcLeft, srcTop) into `r` of this surface; `r` must lie
    // inside this surface and its source inside `src`, and the two surfaces must differ.
    // Pixels known to be equal already are neither compared nor copied; of the others only
    // rows that differ are written and logged as changed. A copy of the whole of a surface of
    // the same size shares its buffer instead (see below).
    void copy(const PixelRect& r, const Surface& src, int srcLeft, int srcTop);
    // True while this surface shares its buffer with another one.
    bool sharesPixels() const { return buffer_.use_count() > 1; }

    // Identifies this surface for its whole life (never reused within the process).
    uint64_t id() const { return id_; }
    // The serial number of the newest change.
    uint64_t changeSerial() const { return serial_; }
    // Appends to `out` the rectangles changed after change `serial`; false when that is not
    // known (everything may have changed).
    bool changesSince(uint64_t serial, std::vector<PixelRect>& out) const;

private:
    // Pixel memory from the pool, going back to it (with what its last owner knew of the
    // pixels) when no surface uses it any more. A whole-surface copy makes the destination
    // share the source's buffer instead of copying it; the first write to either side then
    // gives that side a buffer of its own (copy on write). So the frame bitmap that the saver
    // copies to its window and then deletes hands its pixels over without a copy.
    class Buffer;
    struct Change {
        uint64_t serial;
        PixelRect rect;
    };
    static constexpr size_t kMaxLoggedChanges = 4096;

    // Forgets what an untracked write made unknown.
    void settle() const;
    void logChange(const PixelRect& r);
    // The pixels for writing: a buffer of this surface's own.
    uint32_t* writable() {
        if (buffer_.use_count() > 1) unshare();
        return data_;
    }
    void unshare();
    // Copies `r` from `src` shifted by (dx, dy), every row whole.
    void copyRows(const PixelRect& r, const Surface& src, int dx, int dy);
    // Gives the buffer up; when no other surface uses it, it goes back to the pool together
    // with what this surface knows of its pixels.
    void releaseBuffer();
    // Takes over the buffer of `src` (same size) and what it knows of its contents.
    void shareBuffer(const Surface& src);

    int width_;
    int height_;
    std::shared_ptr<Buffer> buffer_;
    uint32_t* data_ = nullptr;
    uint64_t id_;
    // The bookkeeping below changes when an untracked write is noticed, which may happen in a
    // reader (changesSince); it is not part of the pixels.
    mutable bool untracked_ = false;
    // Contents: when uniformKnown_, every pixel outside drawn_ is uniform_.
    mutable bool uniformKnown_ = false;
    uint32_t uniform_ = 0;
    mutable RectList drawn_;
    // Changes with serials after floor_ are in log_ (oldest first); earlier ones are not known.
    mutable uint64_t serial_ = 1;
    mutable uint64_t floor_ = 1;
    mutable std::deque<Change> log_;
};

// The pool behind surface memory: released pixel buffers are kept (up to a bound on count and
// bytes) and handed to the next surface of the same pixel count.
struct SurfacePoolStats {
    uint64_t allocations = 0;  // buffers that had to be allocated
    uint64_t reuses = 0;       // buffers taken from the pool
    size_t pooledBuffers = 0;  // buffers waiting in the pool now
    size_t pooledBytes = 0;
};
SurfacePoolStats GetSurfacePoolStats();
// Frees every buffer waiting in the pool.
void TrimSurfacePool();

}  // namespace dw::video

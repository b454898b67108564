// One desktop's picture shared between the modules that show it on several monitors: the
// module that runs the saver publishes each frame into a POSIX shared-memory object mapped by
// all of them, and the others show the newest frame scaled to their own windows.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/video/damage.h"
#include "platform/video/surface.h"

namespace dw::video {

class FrameShare {
public:
    FrameShare() = default;
    ~FrameShare();
    FrameShare(const FrameShare&) = delete;
    FrameShare& operator=(const FrameShare&) = delete;

    // The publisher: makes the shared-memory object `name` ("/..."; made when missing) hold
    // frames of this size. The object only grows, so a reader mapping it never loses pages.
    bool publishTo(const std::string& name, int width, int height);
    bool publishing() const { return map_ != nullptr; }
    // Copies the frame in: whole the first time after publishTo, else only the rectangles in
    // `changed` (all of it when null).
    void publish(const Surface& frame, const std::vector<PixelRect>* changed = nullptr);
    // Takes the object's name away (readers keep what they mapped); the publisher's end.
    static void Remove(const std::string& name);

    // A reader: copies the newest frame into `into`, scaled to its size, when it is newer
    // than the last one read. False when there is none yet (the object is missing or empty).
    bool readNewer(const std::string& name, Surface& into);

private:
    struct Header;
    bool map(int fd, size_t bytes, bool writable);
    void unmap();

    void* map_ = nullptr;
    size_t bytes_ = 0;
    uint32_t lastSequence_ = 0;
    bool wholeWritten_ = false;  // the publisher's object holds a whole frame of this size
    uint64_t mappedInode_ = 0;   // the reader's object, kept mapped while it stays the same
};

}  // namespace dw::video

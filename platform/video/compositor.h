// Puts the visible top-level windows' surfaces together into one screen picture.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/video/damage.h"
#include "platform/video/screen.h"

namespace dw::video {

// Fills `target` with `background` and copies each layer over it, bottom first, clipped to
// the target. Layers without a surface are skipped. Layers below one that covers the whole
// target are not drawn at all.
void ComposeLayers(const std::vector<Layer>& layers, uint32_t background, Surface& target);

// The same picture, kept up to date from one call to the next: when the layers are the same
// surfaces at the same places as last time, only the rectangles their surfaces logged as
// changed since then are composed again. Anything else (a window shown, hidden, moved or
// resized, a surface written without saying where) composes the whole picture.
class Compositor {
public:
    // Brings `target` up to date and returns the rectangles of it that were composed again
    // (none when nothing changed).
    const std::vector<PixelRect>& compose(const std::vector<Layer>& layers, uint32_t background, Surface& target);

private:
    struct Seen {
        uint64_t surfaceId;
        uint64_t serial;
        int x, y, width, height;
    };
    bool sameLayers(const std::vector<Layer>& layers) const;

    std::vector<Seen> seen_;
    uint64_t targetId_ = 0;
    uint64_t targetSerial_ = 0;
    std::vector<PixelRect> damage_;
};

}  // namespace dw::video

// Puts the visible top-level windows' surfaces together into one screen picture.
#pragma once

#include <cstdint>
#include <vector>

#include "video/screen.h"

namespace dw::video {

// Fills `target` with `background` and copies each layer over it, bottom first, clipped to
// the target. Layers without a surface are skipped. Layers below one that covers the whole
// target are not drawn at all.
void ComposeLayers(const std::vector<Layer>& layers, uint32_t background, Surface& target);

}  // namespace dw::video

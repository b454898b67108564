// Integer rectangles for the drawing code: the surfaces' own rectangle (right and bottom
// exclusive, as in RECT), so that a rectangle goes from GDI to a surface as it is.
#pragma once

#include "platform/video/damage.h"
#include "win16/types.h"

namespace dw::gdi {

using Rect = video::PixelRect;

inline Rect RectFrom(const RECT& r) { return {r.left, r.top, r.right, r.bottom}; }

}  // namespace dw::gdi

/*
 * Resolves a device context to the surface, origin and clip it draws on, and wraps a drawing call
 * in a scope that reports the window as changed when it ends.
 */
#include "platform/gdi/internal/canvas.h"

#include <algorithm>

#include "platform/gdi/object_table.h"

namespace dw::gdi {

void Canvas::fill(const Rect& r, uint32_t pixel) { surface->fill(r, pixel); }

std::optional<Canvas> CanvasOf(const DcObject& dc) {
    Canvas canvas;
    if (dc.isWindow) {
        if (!dc.target.surface) return std::nullopt;
        canvas.surface = dc.target.surface;
        canvas.originX = dc.target.originX;
        canvas.originY = dc.target.originY;
        canvas.clip = RectFrom(dc.target.clip);
    } else {
        auto bitmap = Objects().get<BitmapObject>(dc.bitmap);
        if (!bitmap || !bitmap->surface) return std::nullopt;
        canvas.surface = bitmap->surface.get();
        canvas.monochrome = bitmap->monochrome;
        canvas.clip = {0, 0, canvas.surface->width(), canvas.surface->height()};
    }
    // A window's clip may reach past its surface; the cut keeps drawing inside the pixels.
    canvas.clip = canvas.clip.intersect({0, 0, canvas.surface->width(), canvas.surface->height()});
    return canvas;
}

DrawScope::DrawScope(HDC hdc) : dc_(Objects().get<DcObject>(hdc)) {
    if (dc_) canvas_ = CanvasOf(*dc_);
}

DrawScope::~DrawScope() {
    // Runs on every way out of a drawing call, even one that drew nothing.
    if (dc_ && dc_->isWindow) NotifySurfaceChanged(dc_->target);
}

}  // namespace dw::gdi

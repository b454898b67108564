// Where a DC's drawing lands: a surface, the DC's origin on it and the clip, and the scope of
// one drawing call.
#pragma once

#include <optional>
#include <utility>

#include "platform/gdi/internal/colors.h"
#include "platform/gdi/internal/geometry.h"
#include "platform/gdi/objects.h"

namespace dw::gdi {

struct Canvas {
    video::Surface* surface = nullptr;
    int originX = 0;
    int originY = 0;
    Rect clip;  // surface coordinates
    bool monochrome = false;

    // The pixel that a colour becomes on this surface.
    uint32_t pixelOf(COLORREF color) const {
        const uint32_t p = ToPixel(color & 0xFFFFFF);
        return monochrome ? ToMonochrome(p) : p;
    }
    // A rectangle in DC coordinates as the part of the surface it may touch.
    Rect toSurface(const Rect& dcRect) const { return dcRect.offset(originX, originY).intersect(clip); }
    // The clip in DC coordinates.
    Rect dcClip() const { return clip.offset(-originX, -originY); }
    // Fills a rectangle given in surface coordinates, already clipped.
    void fill(const Rect& surfaceRect, uint32_t pixel);
    // A row to draw into, for drawing that then reports the rectangle it drew with drawn().
    uint32_t* drawRow(int y) { return surface->drawRow(y); }
    void drawn(const Rect& surfaceRect) { surface->drawn(surfaceRect); }
    // A row to read.
    const uint32_t* readRow(int y) const { return std::as_const(*surface).row(y); }
};

// The canvas of a DC: its selected bitmap, or its window's surface.
std::optional<Canvas> CanvasOf(const DcObject& dc);

// One drawing call into a DC. Resolves the DC and its canvas; on leaving, a window DC reports
// its window's surface as changed.
class DrawScope {
public:
    explicit DrawScope(HDC hdc);
    ~DrawScope();
    DrawScope(const DrawScope&) = delete;
    DrawScope& operator=(const DrawScope&) = delete;

    explicit operator bool() const { return dc_ != nullptr && canvas_.has_value(); }
    DcObject& dc() { return *dc_; }
    Canvas& canvas() { return *canvas_; }

private:
    DcObject* dc_ = nullptr;
    std::optional<Canvas> canvas_;
};

// Tells USER that a window DC of `target` drew (the surface-changed callback).
void NotifySurfaceChanged(const DrawTarget& target);
// Counts a BitBlt into a window DC of `window`.
void CountWindowTransfer(HWND window);

}  // namespace dw::gdi

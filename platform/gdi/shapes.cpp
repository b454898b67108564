// Rectangles, lines and pixels.
#include <algorithm>
#include <cstdlib>

#include "platform/gdi/object_table.h"
#include "platform/gdi/internal/raster_ops.h"
#include "win16/user.h"

namespace dw::gdi {
namespace {

// A pen's pixels on one canvas, in DC coordinates.
class PenPlotter {
public:
    // Colours and background mode are read once, here. A PS_DOT pen wider than one pixel plots
    // solid.
    PenPlotter(DrawScope& scope, const PenObject& pen)
        : canvas_(scope.canvas()),
          pixel_(canvas_.pixelOf(pen.color)),
          gap_(canvas_.pixelOf(scope.dc().bkColor)),
          width_(pen.width),
          dotted_(pen.style == PS_DOT && pen.width <= 1),
          opaqueGaps_(scope.dc().bkMode == OPAQUE) {}

    // Draws from (x0, y0) towards (x1, y1), leaving out the end point.
    void line(int x0, int y0, int x1, int y1) {
        // Bresenham's method, with dy held negative so that one error term serves both axes. From
        // (0, 0) to (4, 2), err starts at 2 and the points are (0, 0), (1, 1), (2, 1) and (3, 2).
        // Equal end points plot nothing.
        const int dx = std::abs(x1 - x0), sx = x0 < x1 ? 1 : -1;
        const int dy = -std::abs(y1 - y0), sy = y0 < y1 ? 1 : -1;
        int err = dx + dy;
        while (x0 != x1 || y0 != y1) {
            plot(x0, y0);
            // Both tests use the error from before this step, so x and y can advance together for
            // a diagonal move.
            const int e2 = 2 * err;
            if (e2 >= dy) err += dy, x0 += sx;
            if (e2 <= dx) err += dx, y0 += sy;
        }
    }

private:
    // Dotted pens alternate one pixel on and one off; the gaps take the background colour
    // in opaque mode.
    void plot(int x, int y) {
        // step_ runs on from one line() to the next, so the dots keep alternating round the
        // corners of a figure. Clipped points count too.
        const bool on = !dotted_ || (step_++ % 2) == 0;
        if (!on && !opaqueGaps_) return;
        const uint32_t pixel = on ? pixel_ : gap_;
        // Width 3 covers x - 1 to x + 1; width 2 has half 0 and covers x and x + 1.
        const int half = (width_ - 1) / 2;
        canvas_.fill(canvas_.toSurface(Rect::Sized(x - half, y - half, width_, width_)), pixel);
    }

    // Refers into the DrawScope, so the plotter must not outlive it.
    Canvas& canvas_;
    uint32_t pixel_;
    uint32_t gap_;
    int width_;
    bool dotted_;
    bool opaqueGaps_;
    unsigned step_ = 0;
};

void FillWithBrush(Canvas& canvas, const Rect& dcRect, const BrushObject& brush) {
    if (!brush.hollow) canvas.fill(canvas.toSurface(dcRect), canvas.pixelOf(brush.color));
}

}  // namespace
}  // namespace dw::gdi

using namespace dw::gdi;

int FillRect(HDC hdc, LPCRECT rect, HBRUSH hbrush) {
    // Looked up before the scope opens, so a call with a bad brush or no rectangle never reports
    // the window as changed.
    auto brush = Objects().get<BrushObject>(hbrush);
    if (!rect || !brush) return 0;
    DrawScope scope(hdc);
    if (!scope) return 0;
    FillWithBrush(scope.canvas(), RectFrom(*rect), *brush);
    return 1;
}

int FrameRect(HDC hdc, LPCRECT rect, HBRUSH hbrush) {
    auto brush = Objects().get<BrushObject>(hbrush);
    if (!rect || !brush) return 0;
    DrawScope scope(hdc);
    if (!scope) return 0;
    const Rect r = RectFrom(*rect);
    if (r.empty()) return 1;
    Canvas& c = scope.canvas();
    FillWithBrush(c, {r.left, r.top, r.right, r.top + 1}, *brush);
    FillWithBrush(c, {r.left, r.bottom - 1, r.right, r.bottom}, *brush);
    // The sides start a row in, as the top and bottom edges already hold the corners. For a frame
    // one row high (top 5, bottom 6) they run from 6 to 5, which is empty.
    FillWithBrush(c, {r.left, r.top + 1, r.left + 1, r.bottom - 1}, *brush);
    FillWithBrush(c, {r.right - 1, r.top + 1, r.right, r.bottom - 1}, *brush);
    return 1;
}

void InvertRect(HDC hdc, LPCRECT rect) {
    if (!rect) return;
    DrawScope scope(hdc);
    // DSTINVERT depends on the destination alone, so the pattern of 0 has no effect.
    if (scope) PatternFill(scope.canvas(), RectFrom(*rect), RopIndex(DSTINVERT), 0);
}

// The dotted frame of the focus: every other pixel inverted, so drawing it twice removes it.
void DrawFocusRect(HDC hdc, LPCRECT rect) {
    if (!rect) return;
    DrawScope scope(hdc);
    if (!scope) return;
    Canvas& c = scope.canvas();
    const Rect r = RectFrom(*rect);
    if (r.empty()) return;
    auto invert = [&](int x, int y) {
        const int sx = x + c.originX, sy = y + c.originY;
        // The parity is taken in DC coordinates, so the dots stay the same relative to the DC
        // wherever its origin lies on the surface.
        if (((x + y) & 1) == 0 && c.clip.contains(sx, sy)) {
            uint32_t& p = c.surface->row(sy)[sx];
            p = ~p & 0xFFFFFF;
        }
    };
    for (int x = r.left; x < r.right; ++x) {
        invert(x, r.top);
        // In a frame one row high both edges are the same row, and inverting it twice would erase
        // it. The column test below does the same for a width of one.
        if (r.bottom - 1 > r.top) invert(x, r.bottom - 1);
    }
    for (int y = r.top + 1; y < r.bottom - 1; ++y) {
        invert(r.left, y);
        if (r.right - 1 > r.left) invert(r.right - 1, y);
    }
}

DWORD MoveTo(HDC hdc, int x, int y) {
    auto dc = Objects().get<DcObject>(hdc);
    if (!dc) return 0;
    // The old position is packed as two 16-bit halves, x in the low one.
    const DWORD previous = static_cast<DWORD>(MAKELONG(dc->penX, dc->penY));
    dc->penX = x;
    dc->penY = y;
    return previous;
}

BOOL LineTo(HDC hdc, int x, int y) {
    DrawScope scope(hdc);
    if (!scope) return FALSE;
    DcObject& dc = scope.dc();
    auto pen = Objects().get<PenObject>(dc.pen);
    if (pen && pen->style != PS_NULL) PenPlotter(scope, *pen).line(dc.penX, dc.penY, x, y);
    // The position moves even when no pen draws. The end point left out by this line is the first
    // point of the next LineTo.
    dc.penX = x;
    dc.penY = y;
    return TRUE;
}

// The border in the pen, the inside in the brush; right and bottom are outside the figure.
// Without a pen the figure is one pixel narrower and shorter, as on Windows.
BOOL Rectangle(HDC hdc, int left, int top, int right, int bottom) {
    DrawScope scope(hdc);
    if (!scope) return FALSE;
    if (right < left) std::swap(left, right);
    if (bottom < top) std::swap(top, bottom);
    DcObject& dc = scope.dc();
    Canvas& c = scope.canvas();
    auto pen = Objects().get<PenObject>(dc.pen);
    auto brush = Objects().get<BrushObject>(dc.brush);
    if (!pen || pen->style == PS_NULL) {
        // For 0, 0, 10, 10 this fills 9 by 9 pixels.
        if (brush) FillWithBrush(c, {left, top, right - 1, bottom - 1}, *brush);
        return TRUE;
    }
    const int w = pen->width;
    if (brush) FillWithBrush(c, {left + w, top + w, right - w, bottom - w}, *brush);
    if (pen->style == PS_DOT && w <= 1) {
        PenPlotter plot(scope, *pen);
        // Each side leaves out its end point, which the next side plots first, so no corner is
        // drawn twice and the dots stay in step.
        plot.line(left, top, right - 1, top);
        plot.line(right - 1, top, right - 1, bottom - 1);
        plot.line(right - 1, bottom - 1, left, bottom - 1);
        plot.line(left, bottom - 1, left, top);
        return TRUE;
    }
    const uint32_t pixel = c.pixelOf(pen->color);
    // The border grows inward from the edges. The min and max keep a pen thicker than the figure
    // inside it: width 5 on a height of 3 stops at bottom.
    c.fill(c.toSurface({left, top, right, std::min(bottom, top + w)}), pixel);
    c.fill(c.toSurface({left, std::max(top, bottom - w), right, bottom}), pixel);
    c.fill(c.toSurface({left, top + w, std::min(right, left + w), bottom - w}), pixel);
    c.fill(c.toSurface({std::max(left, right - w), top + w, right, bottom - w}), pixel);
    return TRUE;
}

COLORREF SetPixel(HDC hdc, int x, int y, COLORREF color) {
    DrawScope scope(hdc);
    if (!scope) return CLR_INVALID;
    Canvas& c = scope.canvas();
    const int sx = x + c.originX, sy = y + c.originY;
    if (!c.clip.contains(sx, sy)) return CLR_INVALID;
    const uint32_t pixel = c.pixelOf(color);
    c.surface->row(sy)[sx] = pixel;
    // Returns the colour as stored, which can differ from the one asked for: RGB(200, 200, 200) on
    // a monochrome bitmap gives white.
    return ToColorRef(pixel);
}

COLORREF GetPixel(HDC hdc, int x, int y) {
    auto dc = Objects().get<DcObject>(hdc);
    if (!dc) return CLR_INVALID;
    // Takes the canvas without a DrawScope, because leaving one would report a window's surface as
    // changed after a mere read.
    auto c = CanvasOf(*dc);
    if (!c) return CLR_INVALID;
    const int sx = x + c->originX, sy = y + c->originY;
    if (!c->clip.contains(sx, sy)) return CLR_INVALID;
    return ToColorRef(c->readRow(sy)[sx]);
}

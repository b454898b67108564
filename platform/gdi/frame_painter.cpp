/*
 * Paints solid rectangles and the bevelled edges of controls, building each frame from filled
 * strips one pixel thick. The public functions open a DrawScope on the DC and draw nothing when it
 * yields no canvas. Rings are drawn from the outside in, shrinking the rectangle by a pixel per
 * side, with right and bottom exclusive throughout.
 */
#include "platform/gdi/internal/frame_painter.h"

#include <algorithm>

#include "platform/gdi/internal/canvas.h"

namespace dw::gdi {
namespace {

void Fill(Canvas& canvas, const Rect& r, COLORREF color) { canvas.fill(canvas.toSurface(r), canvas.pixelOf(color)); }

// The top-right and bottom-left corners take the bottomRight colour. In a 10 by 10 ring the top
// strip covers columns 0 to 8, and the right strip owns column 9. Drawing stops early once the
// rectangle is used up, so a large `depth` is harmless.
void Edges(Canvas& c, Rect r, COLORREF topLeft, COLORREF bottomRight, int depth) {
    for (int i = 0; i < depth && !r.empty(); ++i) {
        Fill(c, {r.left, r.top, r.right - 1, r.top + 1}, topLeft);
        Fill(c, {r.left, r.top + 1, r.left + 1, r.bottom - 1}, topLeft);
        Fill(c, {r.left, r.bottom - 1, r.right, r.bottom}, bottomRight);
        Fill(c, {r.right - 1, r.top, r.right, r.bottom - 1}, bottomRight);
        r = {r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
    }
}

}  // namespace

void FillSolidRect(HDC hdc, const RECT& rect, COLORREF color) {
    DrawScope scope(hdc);
    if (scope) Fill(scope.canvas(), RectFrom(rect), color);
}

void Draw3dFrame(HDC hdc, const RECT& rect, COLORREF topLeft, COLORREF bottomRight, int depth) {
    DrawScope scope(hdc);
    if (scope) Edges(scope.canvas(), RectFrom(rect), topLeft, bottomRight, depth);
}

// `face` receives the area left for the label. It is not written when there is no canvas or no
// room inside the outline, so the caller should initialize it.
void DrawPushButton(HDC hdc, const RECT& rect, bool pressed, bool isDefault, RECT* face) {
    DrawScope scope(hdc);
    if (!scope) return;
    Canvas& c = scope.canvas();
    Rect r = RectFrom(rect);
    if (r.empty()) return;
    // The outline, its corners left open for the rounded look.
    const int border = isDefault ? 2 : 1;
    // A default button draws both its rings in the first pass and then leaves the loop. A 20 by 20
    // button keeps 18 by 18 inside, or 16 by 16 when it is the default.
    for (int i = 0; i < border; ++i) {
        Fill(c, {r.left + 1, r.top, r.right - 1, r.top + 1}, kFrameColor);
        Fill(c, {r.left + 1, r.bottom - 1, r.right - 1, r.bottom}, kFrameColor);
        Fill(c, {r.left, r.top + 1, r.left + 1, r.bottom - 1}, kFrameColor);
        Fill(c, {r.right - 1, r.top + 1, r.right, r.bottom - 1}, kFrameColor);
        r = {r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
        if (i == 0 && isDefault) {
            // The second ring of a default button is a full rectangle.
            Fill(c, {r.left, r.top, r.right, r.top + 1}, kFrameColor);
            Fill(c, {r.left, r.bottom - 1, r.right, r.bottom}, kFrameColor);
            Fill(c, {r.left, r.top, r.left + 1, r.bottom}, kFrameColor);
            Fill(c, {r.right - 1, r.top, r.right, r.bottom}, kFrameColor);
            r = {r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
            break;
        }
    }
    if (r.empty()) return;
    Fill(c, r, kFaceColor);
    if (pressed) {
        Fill(c, {r.left, r.top, r.right, r.top + 1}, kShadowColor);
        Fill(c, {r.left, r.top, r.left + 1, r.bottom}, kShadowColor);
        // The label area starts one pixel further right and down than in the raised state and
        // reaches the far edges, so a centred label moves with the press.
        r = {r.left + 2, r.top + 2, r.right, r.bottom};
    } else {
        Edges(c, r, kHighlightColor, kShadowColor, 1);
        // A second shadow line inside the first makes the right and bottom edges two pixels thick
        // against one of highlight.
        Fill(c, {r.left + 1, r.bottom - 2, r.right - 1, r.bottom - 1}, kShadowColor);
        Fill(c, {r.right - 2, r.top + 1, r.right - 1, r.bottom - 1}, kShadowColor);
        r = {r.left + 1, r.top + 1, r.right - 2, r.bottom - 2};
    }
    // A very small button can leave the edges crossed: a one-pixel interior at column 5 gives left
    // 7 and right 6 when pressed. Taking the maximum yields an empty rectangle instead of an
    // inverted one.
    if (face)
        *face = RECT{static_cast<int16_t>(r.left), static_cast<int16_t>(r.top),
                     static_cast<int16_t>(std::max(r.left, r.right)), static_cast<int16_t>(std::max(r.top, r.bottom))};
}

void DrawSunkenFrame(HDC hdc, const RECT& rect) {
    DrawScope scope(hdc);
    if (!scope) return;
    const Rect r = RectFrom(rect);
    // Shadow at the top left and highlight at the bottom right make the area look pushed in, as if
    // lit from the top left.
    Edges(scope.canvas(), r, kShadowColor, kHighlightColor, 1);
    Edges(scope.canvas(), {r.left + 1, r.top + 1, r.right - 1, r.bottom - 1}, kFrameColor, kFaceColor, 1);
}

void DrawRaisedFrame(HDC hdc, const RECT& rect) {
    DrawScope scope(hdc);
    if (!scope) return;
    const Rect r = RectFrom(rect);
    // The outermost ring is face colour above and frame colour below; the highlight and shadow sit
    // one pixel further in.
    Edges(scope.canvas(), r, kFaceColor, kFrameColor, 1);
    Edges(scope.canvas(), {r.left + 1, r.top + 1, r.right - 1, r.bottom - 1}, kHighlightColor, kShadowColor, 1);
}

}  // namespace dw::gdi

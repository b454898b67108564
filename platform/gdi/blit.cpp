// Block transfers: BitBlt, StretchBlt and PatBlt.
#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/gdi/object_table.h"
#include "platform/gdi/internal/raster_ops.h"

namespace dw::gdi {

// Takes the middle byte of a ternary raster operation, already cut out by RopIndex. The named
// operations get tight loops of their own and the rest go through ApplyRop pixel by pixel. A null
// s is allowed only for operations that ignore the source, because the named source cases read it
// unchecked.
void ApplyRopRow(uint8_t index, uint32_t pattern, const uint32_t* s, uint32_t* d, int n) {
    switch (index) {
    case 0xCC: std::memmove(d, s, static_cast<size_t>(n) * sizeof(uint32_t)); return;  // SRCCOPY
    case 0xF0: std::fill(d, d + n, pattern); return;                                   // PATCOPY
    case 0x00: std::fill(d, d + n, kBlackPixel); return;                               // BLACKNESS
    case 0xFF: std::fill(d, d + n, kWhitePixel); return;                               // WHITENESS
    case 0x55:
        // Inverting also sets the unused top byte, so the mask clears it again: 0x00FF0000 becomes
        // 0x0000FFFF and not 0xFF00FFFF.
        for (int i = 0; i < n; ++i) d[i] = ~d[i] & 0xFFFFFF;
        return;  // DSTINVERT
    case 0x33:
        for (int i = 0; i < n; ++i) d[i] = ~s[i] & 0xFFFFFF;
        return;  // NOTSRCCOPY
    case 0x88:
        for (int i = 0; i < n; ++i) d[i] &= s[i];
        return;  // SRCAND
    case 0xEE:
        for (int i = 0; i < n; ++i) d[i] |= s[i];
        return;  // SRCPAINT
    case 0x66:
        for (int i = 0; i < n; ++i) d[i] ^= s[i];
        return;  // SRCINVERT
    case 0x5A:
        for (int i = 0; i < n; ++i) d[i] ^= pattern;
        return;  // PATINVERT
    default:
        // PatternFill passes a null source; 0 stands in for it, which cannot affect an operation
        // that does not use the source.
        for (int i = 0; i < n; ++i) d[i] = ApplyRop(index, pattern, s ? s[i] : 0, d[i]);
    }
}

// The solid operations go through the surface's own fill and return at once. The others, such as
// DSTINVERT, depend on what is already there, so they rewrite the rows in place.
void PatternFill(Canvas& canvas, const Rect& dcRect, uint8_t index, uint32_t pattern) {
    const Rect r = canvas.toSurface(dcRect);
    if (r.empty()) return;
    switch (index) {
    case 0xF0: canvas.fill(r, pattern); return;      // PATCOPY
    case 0x00: canvas.fill(r, kBlackPixel); return;  // BLACKNESS
    case 0xFF: canvas.fill(r, kWhitePixel); return;  // WHITENESS
    default: break;
    }
    for (int y = r.top; y < r.bottom; ++y) {
        ApplyRopRow(index, pattern, nullptr, canvas.drawRow(y) + r.left, r.width());
    }
    // The rows were written straight through drawRow, so the changed rectangle is reported once,
    // after the last row.
    canvas.drawn(r);
}

namespace {

// How source pixels change on their way between a monochrome and a colour surface: white
// becomes the destination's background colour and black its text colour; going to
// monochrome, the source's background colour becomes white and everything else black.
class SourceConverter {
public:
    // When both canvases are monochrome or both are colour the mode stays None, which lets BitBlt
    // skip conversion altogether.
    SourceConverter(const DcObject& srcDc, const Canvas& src, const DcObject& dstDc, const Canvas& dst) {
        if (src.monochrome && !dst.monochrome) {
            mode_ = Mode::MonoToColor;
            white_ = dst.pixelOf(dstDc.bkColor);
            black_ = dst.pixelOf(dstDc.textColor);
        } else if (!src.monochrome && dst.monochrome) {
            mode_ = Mode::ColorToMono;
            // This key is compared with pixels of the colour source, so it is not passed through
            // the monochrome destination's pixelOf.
            background_ = ToPixel(srcDc.bkColor);
        }
    }
    bool needed() const { return mode_ != Mode::None; }
    uint32_t operator()(uint32_t p) const {
        switch (mode_) {
        case Mode::MonoToColor: return p ? white_ : black_;
        // The match is exact: with a background of 0xC0C0C0, a pixel of 0xC0C0C1 turns black.
        case Mode::ColorToMono: return p == background_ ? kWhitePixel : kBlackPixel;
        case Mode::None: break;
        }
        return p;
    }

private:
    enum class Mode { None, MonoToColor, ColorToMono };
    Mode mode_ = Mode::None;
    uint32_t white_ = 0, black_ = 0, background_ = 0;
};

// The pattern of the DC's brush on its canvas; false for a hollow brush.
bool BrushPattern(const DcObject& dc, const Canvas& canvas, uint32_t& pattern) {
    // On false the pattern is left as it was; callers then draw nothing and still report success.
    auto brush = Objects().get<BrushObject>(dc.brush);
    if (!brush || brush->hollow) return false;
    pattern = canvas.pixelOf(brush->color);
    return true;
}

// The brush is looked up only if the operation uses it, so a hollow brush stops PATCOPY but not
// DSTINVERT or BLACKNESS.
BOOL PatternOnly(DrawScope& dst, Rect dcRect, uint8_t index) {
    uint32_t pattern = 0;
    if (RopUsesPattern(index) && !BrushPattern(dst.dc(), dst.canvas(), pattern)) return TRUE;
    PatternFill(dst.canvas(), dcRect, index, pattern);
    return TRUE;
}

Rect Normalized(int x, int y, int width, int height) {
    // The start moves before the sign is flipped. With x 10 and width -4 the result covers 6 to 9,
    // leaving out the starting pixel, unlike MirroredExtent.
    if (width < 0) x += width, width = -width;
    if (height < 0) y += height, height = -height;
    return Rect::Sized(x, y, width, height);
}

// A mirrored extent counts from its starting pixel backwards, that pixel included.
Rect MirroredExtent(int x, int y, int width, int height) {
    // The extra 1 keeps the starting pixel inside: x 10 and width -4 give left 7 and width 4,
    // which covers 7 to 10.
    if (width < 0) x += width + 1, width = -width;
    if (height < 0) y += height + 1, height = -height;
    return Rect::Sized(x, y, width, height);
}

}  // namespace
}  // namespace dw::gdi

using namespace dw::gdi;

BOOL BitBlt(HDC hdst, int x, int y, int width, int height, HDC hsrc, int srcX, int srcY, DWORD rop) {
    DrawScope dst(hdst);
    if (!dst) return FALSE;
    // Counted before the source is looked at, so a transfer that then fails or is clipped away
    // entirely counts too.
    if (dst.dc().isWindow) CountWindowTransfer(dst.dc().target.window);
    const uint8_t index = RopIndex(rop);
    // Without a source operand hsrc is never looked up, so it may be null or stale here.
    if (!RopUsesSource(index)) return PatternOnly(dst, Rect::Sized(x, y, width, height), index);

    auto srcDc = Objects().get<DcObject>(hsrc);
    if (!srcDc) return FALSE;
    auto src = CanvasOf(*srcDc);
    if (!src) return FALSE;
    // Negative sizes do not mirror here as they do in StretchBlt; they draw nothing and succeed.
    if (width <= 0 || height <= 0) return TRUE;
    Canvas& d = dst.canvas();
    uint32_t pattern = 0;
    if (RopUsesPattern(index) && !BrushPattern(dst.dc(), d, pattern)) return TRUE;

    // Surface coordinates: the destination rectangle, and the offset from a destination pixel
    // to its source pixel. Clip against the destination's clip and the source's.
    const Rect full = Rect::Sized(x + d.originX, y + d.originY, width, height);
    // Adding this offset to a destination column gives its source column. With both origins 0, x
    // 100 and srcX 20 it is -80, so destination column 130 reads source column 50.
    const int toSrcX = srcX + src->originX - full.left;
    const int toSrcY = srcY + src->originY - full.top;
    // The source clip is shifted back into destination coordinates first: with an offset of -80,
    // source columns 0 to 63 allow destination columns 80 to 143. Each later read and write then
    // needs no bounds check.
    const Rect r = full.intersect(d.clip).intersect(src->clip.offset(-toSrcX, -toSrcY));
    if (r.empty()) return TRUE;

    const SourceConverter convert(*srcDc, *src, dst.dc(), d);
    if (index == 0xCC && !convert.needed() && src->surface != d.surface) {
        // A plain copy between two surfaces: the surfaces skip what is equal already.
        d.surface->copy(r, *src->surface, r.left + toSrcX, r.top + toSrcY);
        return TRUE;
    }
    const int n = r.width();
    // Copying within one surface: take the source block aside first when the two overlap.
    std::vector<uint32_t> aside;
    // The source block is r moved by the offset. Without the copy, scrolling down by one row would
    // read back rows this loop had already overwritten.
    const bool overlap = src->surface == d.surface && !r.intersect(r.offset(toSrcX, toSrcY)).empty();
    if (overlap) {
        aside.resize(static_cast<size_t>(n) * r.height());
        for (int row = 0; row < r.height(); ++row) {
            const uint32_t* s = src->readRow(r.top + row + toSrcY) + r.left + toSrcX;
            // Rows are packed without gaps, so row k starts at k * n whatever the width of the
            // surface.
            std::copy(s, s + n, aside.begin() + static_cast<long>(row) * n);
        }
    }
    // One row of scratch space, reused for each row, and empty when no conversion takes place.
    std::vector<uint32_t> converted(convert.needed() ? static_cast<size_t>(n) : 0);
    for (int row = 0; row < r.height(); ++row) {
        const uint32_t* s = overlap ? aside.data() + static_cast<size_t>(row) * n
                                    : src->readRow(r.top + row + toSrcY) + r.left + toSrcX;
        if (convert.needed()) {
            // Conversion goes into the scratch row because the source surface must keep its own
            // pixels.
            std::transform(s, s + n, converted.begin(), convert);
            s = converted.data();
        }
        ApplyRopRow(index, pattern, s, d.drawRow(r.top + row) + r.left, n);
    }
    d.drawn(r);
    return TRUE;
}

BOOL PatBlt(HDC hdc, int x, int y, int width, int height, DWORD rop) {
    DrawScope dst(hdc);
    if (!dst) return FALSE;
    const uint8_t index = RopIndex(rop);
    // There is no source DC to read from, so an operation that needs one is refused.
    if (RopUsesSource(index)) return FALSE;
    return PatternOnly(dst, Normalized(x, y, width, height), index);
}

// Nearest-neighbour scaling; a width or height whose sign differs between source and
// destination mirrors the picture.
BOOL StretchBlt(HDC hdst, int x, int y, int width, int height, HDC hsrc, int srcX, int srcY, int srcWidth,
                int srcHeight, DWORD rop) {
    DrawScope dst(hdst);
    if (!dst) return FALSE;
    const uint8_t index = RopIndex(rop);
    if (!RopUsesSource(index)) return PatternOnly(dst, Normalized(x, y, width, height), index);
    auto srcDc = Objects().get<DcObject>(hsrc);
    if (!srcDc) return FALSE;
    auto src = CanvasOf(*srcDc);
    if (!src) return FALSE;
    // Besides having nothing to draw, a zero destination size would divide by zero in the scaling
    // below.
    if (width == 0 || height == 0 || srcWidth == 0 || srcHeight == 0) return TRUE;
    Canvas& d = dst.canvas();
    uint32_t pattern = 0;
    if (RopUsesPattern(index) && !BrushPattern(dst.dc(), d, pattern)) return TRUE;

    // Two negative signs cancel out, so the picture is mirrored only if exactly one of the extents
    // runs backwards.
    const bool mirrorX = (width < 0) != (srcWidth < 0);
    const bool mirrorY = (height < 0) != (srcHeight < 0);
    const Rect dr = MirroredExtent(x, y, width, height).offset(d.originX, d.originY);
    const Rect sr = MirroredExtent(srcX, srcY, srcWidth, srcHeight).offset(src->originX, src->originY);
    // Only r is clipped. Scaling keeps using the whole of dr, so a partly hidden picture has the
    // same scale and position as a fully visible one.
    const Rect r = dr.intersect(d.clip);
    if (r.empty()) return TRUE;

    const SourceConverter convert(*srcDc, *src, dst.dc(), d);
    // The source pixels are read in full before any is written, so overlapping is harmless.
    std::vector<uint32_t> block(static_cast<size_t>(r.width()) * r.height());
    // Marks the pixels whose source lies inside the source clip; the others keep what the
    // destination already shows.
    std::vector<uint8_t> valid(block.size(), 0);
    for (int row = 0; row < r.height(); ++row) {
        const long i = r.top + row - dr.top;
        // Scaling 4 source rows onto 8, destination row 5 reads source row 5 * 4 / 8 = 2, or 3 - 2
        // = 1 when mirrored.
        long sy = i * sr.height() / dr.height();
        if (mirrorY) sy = sr.height() - 1 - sy;
        sy += sr.top;
        if (sy < src->clip.top || sy >= src->clip.bottom) continue;
        const uint32_t* srow = src->readRow(static_cast<int>(sy));
        for (int col = 0; col < r.width(); ++col) {
            const long j = r.left + col - dr.left;
            long sx = j * sr.width() / dr.width();
            if (mirrorX) sx = sr.width() - 1 - sx;
            sx += sr.left;
            // Checked for each pixel because scaling and mirroring can put any column outside the
            // clip; valid stays 0 for it.
            if (sx < src->clip.left || sx >= src->clip.right) continue;
            const size_t at = static_cast<size_t>(row) * r.width() + col;
            block[at] = convert(srow[sx]);
            valid[at] = 1;
        }
    }
    for (int row = 0; row < r.height(); ++row) {
        uint32_t* drow = d.drawRow(r.top + row) + r.left;
        for (int col = 0; col < r.width(); ++col) {
            const size_t at = static_cast<size_t>(row) * r.width() + col;
            // ApplyRopRow cannot serve here, since a row may have gaps where valid is 0.
            if (valid[at]) drow[col] = ApplyRop(index, pattern, block[at], drow[col]);
        }
    }
    d.drawn(r);
    return TRUE;
}

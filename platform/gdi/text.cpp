// Text: TextOut, DrawText and the measures of the selected font.
#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>
#include <utility>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

#include "platform/gdi/internal/canvas.h"
#include "platform/gdi/fonts.h"
#include "platform/gdi/object_table.h"
#include "platform/gdi/text_cache.h"
#include "platform/gdi/text_layout.h"
#include "win16/user.h"

namespace dw::gdi {
namespace {

// How a DC draws text with its selected font.
struct TextStyle {
    FontFace& face;
    bool underline = false;
    bool strikeOut = false;
    uint32_t textPixel = 0;
    uint32_t bkPixel = 0;
    bool opaque = false;
};

TextStyle StyleOf(const DcObject& dc, const Canvas& canvas) {
    TextStyle style{FaceOf(dc.font)};
    if (auto font = Objects().get<FontObject>(dc.font)) {
        style.underline = font->logFont.lfUnderline != 0;
        style.strikeOut = font->logFont.lfStrikeOut != 0;
    }
    style.textPixel = canvas.pixelOf(dc.textColor);
    style.bkPixel = canvas.pixelOf(dc.bkColor);
    style.opaque = dc.bkMode == OPAQUE;
    return style;
}

uint32_t Blend(uint32_t fg, uint32_t bg, unsigned coverage) {
    uint32_t out = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        const unsigned f = (fg >> shift) & 0xFF, b = (bg >> shift) & 0xFF;
        out |= ((f * coverage + b * (255 - coverage) + 127) / 255) << shift;
    }
    return out;
}

// Draws a glyph and gives back the part of the surface it may have changed.
Rect DrawGlyph(Canvas& canvas, const Glyph& g, int penX, int baseline, const Rect& clip, uint32_t pixel) {
    const Rect box = Rect::Sized(penX + g.left, baseline - g.top, g.width, g.height);
    const Rect r = box.intersect(clip);
    if (r.empty()) return {};
    for (int y = r.top; y < r.bottom; ++y) {
        const uint8_t* cov = g.coverage.data() + static_cast<size_t>(y - box.top) * g.width - box.left;
        uint32_t* row = canvas.drawRow(y);
        for (int x = r.left; x < r.right; ++x) {
            const unsigned c = cov[x];
            if (c == 255) {
                row[x] = pixel;
            } else if (c != 0) {
                row[x] = canvas.monochrome ? (c >= 128 ? pixel : row[x]) : Blend(pixel, row[x], c);
            }
        }
    }
    return r;
}

// Draws `text` with its cell's top left corner at (x, y) in DC coordinates, clipped to
// `dcClip` and the canvas; characters at the positions in `underlined` get an underline.
void DrawRun(Canvas& canvas, const TextStyle& style, const LineMeasure& measure, int x, int y, std::string_view text,
             const Rect& dcClip, const std::vector<size_t>& underlined) {
    const FontMetrics& m = style.face.metrics();
    const Rect clip = canvas.toSurface(dcClip);
    if (clip.empty()) return;
    const int left = x + canvas.originX;
    const int top = y + canvas.originY;
    const int baseline = top + m.ascent;
    const int width = measure.width(text);
    if (style.opaque) canvas.fill(Rect::Sized(left, top, width, m.height).intersect(clip), style.bkPixel);
    auto line = [&](int from, int to, int offsetBelowBaseline) {
        const int y0 = baseline + offsetBelowBaseline;
        canvas.fill(Rect{from, y0, to, y0 + m.lineThickness}.intersect(clip), style.textPixel);
    };
    int pen = 0;
    Rect glyphs;
    for (size_t i = 0; i < text.size(); ++i) {
        const int next = measure.advance(pen, text[i]);
        if (text[i] != '\t') {
            glyphs = glyphs.unite(DrawGlyph(canvas, style.face.glyph(static_cast<unsigned char>(text[i])), left + pen,
                                            baseline, clip, style.textPixel));
        }
        if (std::find(underlined.begin(), underlined.end(), i) != underlined.end()) {
            line(left + pen, left + next, m.underlineOffset);
        }
        pen = next;
    }
    if (style.underline) line(left, left + width, m.underlineOffset);
    if (style.strikeOut) line(left, left + width, -m.strikeOffset);
    canvas.surface->drawn(glyphs);
}

constexpr Rect kNoClip{INT_MIN / 4, INT_MIN / 4, INT_MAX / 4, INT_MAX / 4};

size_t Length(LPCSTR text, int count) { return count < 0 ? std::strlen(text) : static_cast<size_t>(count); }

// Text rectangles up to this many pixels are rendered once and kept in the text cache.
constexpr long kMaxCachedArea = 256L * 1024;

// Where text is rendered for the cache: text-coloured pixels are all ones on zero.
video::Surface& ScratchSurface(int width, int height) {
    static std::unique_ptr<video::Surface>* scratch = new std::unique_ptr<video::Surface>;
    if (!*scratch || (*scratch)->width() < width || (*scratch)->height() < height) {
        const int w = std::max(width, *scratch ? (*scratch)->width() : 0);
        const int h = std::max(height, *scratch ? (*scratch)->height() : 0);
        *scratch = std::make_unique<video::Surface>(w, h);
    }
    return **scratch;
}

// The text-coloured pixels of what `draw` renders into a `width` x `height` rectangle, as
// spans; false when some pixel is a blend of text and background (it then depends on what
// is underneath and cannot be kept).
template <typename Draw>
bool RenderSpans(int width, int height, Draw draw, std::vector<TextSpan>& spans) {
    constexpr uint32_t kOn = 0xFFFFFF;
    video::Surface& scratch = ScratchSurface(width, height);
    for (int y = 0; y < height; ++y) std::fill_n(scratch.drawRow(y), width, 0u);
    Canvas canvas;
    canvas.surface = &scratch;
    canvas.clip = {0, 0, width, height};
    draw(canvas, kOn);
    for (int y = 0; y < height; ++y) {
        const uint32_t* row = std::as_const(scratch).row(y);
        for (int x = 0; x < width;) {
            if (row[x] == 0) {
                ++x;
                continue;
            }
            if (row[x] != kOn) return false;
            const int left = x;
            while (x < width && row[x] == kOn) ++x;
            spans.push_back({static_cast<int16_t>(y), static_cast<int16_t>(left), static_cast<int16_t>(x)});
        }
    }
    return true;
}

// Sets the pixels of one row whose mask bit is set (the lowest bit of a byte first) to `pixel`.
void SetMaskedRowPlain(uint32_t* row, const uint8_t* bits, int n, uint32_t pixel) {
    for (int x = 0; x < n; ++x) {
        if ((bits[x >> 3] >> (x & 7)) & 1) row[x] = pixel;
    }
}

#if defined(__x86_64__) || defined(__i386__)
// The same eight pixels at a time: a mask byte, copied to all eight lanes and tested against
// each lane's own bit, gives a whole pixel's mask (all ones) where the bit is set, which
// chooses between the row's pixel and the text's.
__attribute__((target("avx2"))) void SetMaskedRowAvx2(uint32_t* row, const uint8_t* bits, int n, uint32_t pixel) {
    const __m256i text = _mm256_set1_epi32(static_cast<int>(pixel));
    const __m256i lanes = _mm256_setr_epi32(1, 2, 4, 8, 16, 32, 64, 128);
    int x = 0;
    for (; x + 8 <= n; x += 8) {
        const __m256i byte = _mm256_set1_epi32(bits[x >> 3]);
        const __m256i on = _mm256_cmpeq_epi32(_mm256_and_si256(byte, lanes), lanes);
        const __m256i p = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row + x));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(row + x), _mm256_blendv_epi8(p, text, on));
    }
    SetMaskedRowPlain(row + x, bits + (x >> 3), n - x, pixel);
}

void SetMaskedRow(uint32_t* row, const uint8_t* bits, int n, uint32_t pixel) {
    static const bool avx2 = __builtin_cpu_supports("avx2");
    if (avx2) SetMaskedRowAvx2(row, bits, n, pixel);
    else SetMaskedRowPlain(row, bits, n, pixel);
}
#else
void SetMaskedRow(uint32_t* row, const uint8_t* bits, int n, uint32_t pixel) { SetMaskedRowPlain(row, bits, n, pixel); }
#endif

// Sets the pixels of `text`, rendered for a rectangle whose top left corner is at `box`'s
// in DC coordinates, to `pixel`.
void DrawSpans(Canvas& canvas, const RenderedText& text, const Rect& box, uint32_t pixel) {
    const int left = box.left + canvas.originX;
    const int top = box.top + canvas.originY;
    const Rect bounds = Rect{text.left, text.top, text.right, text.bottom}.offset(left, top);
    if (bounds.intersect(canvas.clip).empty()) return;
    const size_t rowBytes = text.maskRowBytes();
    if (bounds.intersect(canvas.clip) == bounds &&
        text.mask.size() == rowBytes * static_cast<size_t>(text.bottom - text.top)) {
        // Wholly inside the clip, as labels nearly always are: row by row through the mask.
        const uint8_t* mask = text.mask.data();
        for (int y = bounds.top; y < bounds.bottom; ++y, mask += rowBytes) {
            SetMaskedRow(canvas.drawRow(y) + bounds.left, mask, bounds.width(), pixel);
        }
        canvas.drawn(bounds);
        return;
    }
    Rect touched;
    for (const TextSpan& span : text.spans) {
        const int y = top + span.y;
        if (y < canvas.clip.top || y >= canvas.clip.bottom) continue;
        const int from = std::max(left + span.left, canvas.clip.left);
        const int to = std::min(left + span.right, canvas.clip.right);
        if (from >= to) continue;
        uint32_t* row = canvas.drawRow(y);
        std::fill(row + from, row + to, pixel);
        touched = touched.unite({from, y, to, y + 1});
    }
    canvas.surface->drawn(touched);
}

}  // namespace
}  // namespace dw::gdi

using namespace dw::gdi;

BOOL TextOut(HDC hdc, int x, int y, LPCSTR text, int count) {
    if (!text) return FALSE;
    DrawScope scope(hdc);
    if (!scope) return FALSE;
    const TextStyle style = StyleOf(scope.dc(), scope.canvas());
    const LineMeasure measure(style.face, 0);
    DrawRun(scope.canvas(), style, measure, x, y, std::string_view(text, Length(text, count)), kNoClip, {});
    return TRUE;
}

DWORD GetTextExtent(HDC hdc, LPCSTR text, int count) {
    auto dc = Objects().get<DcObject>(hdc);
    if (!dc || !text) return 0;
    FontFace& face = FaceOf(dc->font);
    const int width = face.textWidth(std::string_view(text, Length(text, count)));
    return static_cast<DWORD>(MAKELONG(std::min(width, 0xFFFF), face.metrics().height));
}

BOOL GetTextMetrics(HDC hdc, LPTEXTMETRIC tm) {
    auto dc = Objects().get<DcObject>(hdc);
    if (!dc || !tm) return FALSE;
    FontFace& face = FaceOf(dc->font);
    const FontMetrics& m = face.metrics();
    LOGFONT lf = StockFontLogFont(SYSTEM_FONT);
    if (auto font = Objects().get<FontObject>(dc->font)) lf = font->logFont;
    *tm = TEXTMETRIC{};
    tm->tmHeight = static_cast<int16_t>(m.height);
    tm->tmAscent = static_cast<int16_t>(m.ascent);
    tm->tmDescent = static_cast<int16_t>(m.descent);
    tm->tmInternalLeading = static_cast<int16_t>(m.internalLeading);
    tm->tmExternalLeading = static_cast<int16_t>(m.externalLeading);
    tm->tmAveCharWidth = static_cast<int16_t>(m.aveCharWidth);
    tm->tmMaxCharWidth = static_cast<int16_t>(m.maxCharWidth);
    tm->tmWeight = static_cast<int16_t>(lf.lfWeight >= FW_BOLD ? FW_BOLD : FW_NORMAL);
    tm->tmItalic = lf.lfItalic ? 1 : 0;
    tm->tmUnderlined = lf.lfUnderline ? 1 : 0;
    tm->tmStruckOut = lf.lfStrikeOut ? 1 : 0;
    tm->tmFirstChar = 0x20;
    tm->tmLastChar = 0xFF;
    tm->tmDefaultChar = 0x80;
    tm->tmBreakChar = 0x20;
    // As Windows reports it, the low bit set means a variable-pitch font.
    const bool fixed = (lf.lfPitchAndFamily & 0x3) == 1 || (lf.lfPitchAndFamily & 0xF0) == 0x30;
    tm->tmPitchAndFamily = static_cast<BYTE>((lf.lfPitchAndFamily & 0xF0) | (fixed ? 0 : 1));
    tm->tmCharSet = 0;
    tm->tmDigitizedAspectX = 96;
    tm->tmDigitizedAspectY = 96;
    return TRUE;
}

int DrawText(HDC hdc, LPCSTR text, int count, LPRECT rect, UINT format) {
    auto dc = Objects().get<DcObject>(hdc);
    if (!dc || !text || !rect) return 0;
    const FontObject* font = Objects().get<FontObject>(dc->font);
    FontFace& face = font && font->face ? *font->face : FaceOf(dc->font);
    const FontMetrics& m = face.metrics();
    const std::string_view chars(text, Length(text, count));
    const Rect box = RectFrom(*rect);
    // Transparent text clipped to its rectangle does not depend on what is underneath: its
    // pixels come from the cache once it has been drawn the same way.
    const bool cacheable = !(format & (DT_CALCRECT | DT_NOCLIP)) && dc->bkMode == TRANSPARENT && !box.empty() &&
                           static_cast<long>(box.width()) * box.height() <= kMaxCachedArea &&
                           box.width() <= INT16_MAX && box.height() <= INT16_MAX && dw::video::DamageTracking();
    // The key is built in the same string every time, so a look-up allocates nothing.
    static std::string* lookupKey = new std::string;
    std::string& key = *lookupKey;
    if (cacheable) {
        const bool underline = font && font->logFont.lfUnderline != 0;
        const bool strikeOut = font && font->logFont.lfStrikeOut != 0;
        TextCache::MakeKey(key, &face, underline, strikeOut, format, box.width(), box.height(), chars);
        if (const RenderedText* cached = DrawTextCache().find(key)) {
            auto canvas = CanvasOf(*dc);
            if (!canvas) return 0;
            DrawSpans(*canvas, *cached, box, canvas->pixelOf(dc->textColor));
            if (dc->isWindow) NotifySurfaceChanged(dc->target);
            return cached->height;
        }
    }
    // With DT_TABSTOP the high byte is the number of characters between tab stops, and the
    // flags that share that byte are off.
    int tabChars = 8;
    if (format & DT_TABSTOP) {
        tabChars = static_cast<int>((format >> 8) & 0xFF);
        format &= 0x00FF;
    }
    const int tabWidth = (format & DT_EXPANDTABS) ? std::max(1, tabChars * std::max(1, m.aveCharWidth)) : 0;
    const LineMeasure measure(face, tabWidth);
    const int lineHeight = m.height + ((format & DT_EXTERNALLEADING) ? m.externalLeading : 0);
    const std::vector<LaidLine> lines = LayoutText(measure, chars, format, rect->right - rect->left);
    const int total = static_cast<int>(lines.size()) * lineHeight;

    if (format & DT_CALCRECT) {
        int widest = 0;
        for (const LaidLine& line : lines) widest = std::max(widest, line.width);
        rect->right = static_cast<int16_t>(rect->left + widest);
        rect->bottom = static_cast<int16_t>(rect->top + total);
        return total;
    }

    DrawScope scope(hdc);
    if (!scope) return 0;
    const TextStyle style = StyleOf(scope.dc(), scope.canvas());
    auto drawLines = [&](Canvas& canvas, const TextStyle& lineStyle) {
        const Rect clip = (format & DT_NOCLIP) ? kNoClip : box;
        int y = box.top;
        if (format & DT_SINGLELINE) {
            if (format & DT_VCENTER) y = box.top + (box.height() - lineHeight) / 2;
            else if (format & DT_BOTTOM) y = box.bottom - lineHeight;
        }
        for (const LaidLine& line : lines) {
            int x = box.left;
            if (format & DT_CENTER) x = box.left + (box.width() - line.width) / 2;
            else if (format & DT_RIGHT) x = box.right - line.width;
            DrawRun(canvas, lineStyle, measure, x, y, line.text, clip, line.underlined);
            y += lineHeight;
        }
    };
    if (cacheable) {
        RenderedText rendered;
        rendered.height = total;
        const bool kept = RenderSpans(
            box.width(), box.height(),
            [&](Canvas& scratch, uint32_t on) {
                scratch.originX = -box.left;
                scratch.originY = -box.top;
                TextStyle white = style;
                white.textPixel = on;
                white.opaque = false;
                drawLines(scratch, white);
            },
            rendered.spans);
        if (kept) {
            rendered.finish();
            DrawSpans(scope.canvas(), rendered, box, style.textPixel);
            DrawTextCache().insert(key, std::move(rendered));
            return total;
        }
    }
    drawLines(scope.canvas(), style);
    return total;
}

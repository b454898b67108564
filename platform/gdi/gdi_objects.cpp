// Creating, selecting, describing and deleting GDI objects.
#include <algorithm>
#include <cstring>
#include <new>

#include "platform/gdi/internal/canvas.h"
#include "platform/gdi/object_table.h"

namespace dw::gdi {
namespace {

// The largest signed 16-bit value, because GetObject reports both sides in 16-bit fields.
constexpr int kMaxBitmapSide = 0x7FFF;

template <class T>
void Unselect(HGDIOBJ h) {
    // `selections` counts the DC slots holding the object, and DeleteObject refuses while it is
    // not zero. Handles that are not a T, such as an empty slot, are ignored.
    if (auto object = Objects().get<T>(h); object && object->selections > 0) --object->selections;
}

template <class T>
void Select(HGDIOBJ h) {
    if (auto object = Objects().get<T>(h)) ++object->selections;
}

// Reads one pixel of a packed row as 0x00RRGGBB. At 1 and 4 bits the leftmost pixel is in the high
// end of the byte: pixel 0 is bit 7 or the upper nibble.
uint32_t ReadPixel(const BYTE* row, int x, UINT bitsPerPixel) {
    switch (bitsPerPixel) {
    case 1: return (row[x >> 3] & (0x80 >> (x & 7))) ? kWhitePixel : kBlackPixel;
    case 4: return kVgaPalette[(x & 1) ? (row[x >> 1] & 0x0F) : (row[x >> 1] >> 4)];
    // Just the low four bits pick a colour, so index 0x1F reads entry 15.
    case 8: return kVgaPalette[row[x] & 0x0F];
    // Bytes are stored blue, green, red: 10 20 30 in hex becomes 0x302010.
    case 24: return (uint32_t{row[3 * x + 2]} << 16) | (uint32_t{row[3 * x + 1]} << 8) | row[3 * x];
    default: return (uint32_t{row[4 * x + 2]} << 16) | (uint32_t{row[4 * x + 1]} << 8) | row[4 * x];
    }
}

// Puts `object` into a DC's slot for its kind and gives back what the slot held.
template <class T>
HGDIOBJ SwapSelection(HGDIOBJ& slot, HGDIOBJ object) {
    const HGDIOBJ previous = slot;
    // Counting the new object before releasing the old one keeps the count above zero when the
    // same object is selected again.
    Select<T>(object);
    Unselect<T>(previous);
    slot = object;
    return previous;
}

// Bytes per row with rows padded to 16 bits, unlike the 32 bits of a DIB: 17 pixels at 1 bit take
// 4 bytes.
int WidthBytes(int width, int bitsPerPixel) { return (width * bitsPerPixel + 15) / 16 * 2; }

}  // namespace

// Returns 0 for a side outside 1 to 32767 or when memory runs out. The pixels are not filled here.
HBITMAP MakeBitmap(int width, int height, bool monochrome) {
    if (width <= 0 || height <= 0 || width > kMaxBitmapSide || height > kMaxBitmapSide) return 0;
    BitmapObject bitmap;
    // The largest permitted size needs about 4 GB, so running out of memory is an ordinary failure
    // and must not escape as an exception.
    try {
        bitmap.surface = std::make_unique<video::Surface>(width, height);
    } catch (const std::bad_alloc&) {
        return 0;
    }
    bitmap.monochrome = monochrome;
    return Objects().add(std::move(bitmap));
}

// Lets go of everything the DC holds. Without this, objects selected into a DC that goes away
// would count as held and DeleteObject would keep refusing them. The slots end up 0, so a second
// call changes nothing.
void ReleaseSelections(HDC hdc, DcObject& dc) {
    if (auto bitmap = Objects().get<BitmapObject>(dc.bitmap); bitmap && bitmap->selectedInto == hdc) {
        bitmap->selectedInto = 0;
    }
    Unselect<BrushObject>(dc.brush);
    Unselect<PenObject>(dc.pen);
    Unselect<FontObject>(dc.font);
    dc.bitmap = dc.brush = dc.pen = dc.font = 0;
}

}  // namespace dw::gdi

using namespace dw::gdi;

HGDIOBJ GetStockObject(int index) { return Objects().stock(index); }

HBITMAP CreateCompatibleBitmap(HDC hdc, int width, int height) {
    bool monochrome = false;
    if (hdc) {
        auto dc = Objects().get<DcObject>(hdc);
        if (!dc) return 0;
        // As on Windows, a memory DC makes bitmaps like the one it holds: a fresh memory DC
        // still holds its 1x1 monochrome bitmap and so makes monochrome ones.
        if (!dc->isWindow) {
            auto held = Objects().get<BitmapObject>(dc->bitmap);
            monochrome = held && held->monochrome;
        }
    }
    return MakeBitmap(width, height, monochrome);
}

HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits) {
    const UINT depth = planes * bitsPerPixel;
    // Other depths, 16 bits included, give 0.
    if (depth != 1 && depth != 4 && depth != 8 && depth != 24 && depth != 32) return 0;
    const HBITMAP h = MakeBitmap(width, height, depth == 1);
    if (!h) return 0;
    // The handle was just made, so the lookup needs no check.
    dw::video::Surface& surface = *Objects().get<BitmapObject>(h)->surface;
    const auto* data = static_cast<const BYTE*>(bits);
    const int stride = WidthBytes(width, static_cast<int>(depth));
    // Rows are read top first, without the bottom-up order usual in a DIB. With no `bits` the
    // bitmap starts black.
    for (int y = 0; y < height; ++y) {
        uint32_t* out = surface.row(y);
        if (!data) {
            std::fill(out, out + width, kBlackPixel);
            continue;
        }
        const BYTE* row = data + static_cast<size_t>(y) * stride;
        for (int x = 0; x < width; ++x) out[x] = ReadPixel(row, x, depth);
    }
    return h;
}

HBRUSH CreateSolidBrush(COLORREF color) { return Objects().add(BrushObject{color & 0xFFFFFF}); }

HPEN CreatePen(int style, int width, COLORREF color) {
    // Styles not listed, such as PS_DASH, become solid, and a width of 0 or less becomes one
    // pixel.
    if (style != PS_SOLID && style != PS_DOT && style != PS_NULL) style = PS_SOLID;
    return Objects().add(PenObject{style, std::max(1, width), color & 0xFFFFFF});
}

// Returns the handle that was selected before, so the caller can restore it. On failure it returns
// 0 and the DC keeps what it had.
HGDIOBJ SelectObject(HDC hdc, HGDIOBJ object) {
    ObjectTable& table = Objects();
    auto dc = table.get<DcObject>(hdc);
    GdiObject* o = table.find(object);
    if (!dc || !o) return 0;
    if (auto bitmap = std::get_if<BitmapObject>(o)) {
        // Only a memory DC holds a bitmap, and a bitmap is held by one DC at a time (the
        // stock 1x1 bitmap excepted).
        if (dc->isWindow) return 0;
        const bool stock = table.isStock(object);
        if (!stock && bitmap->selectedInto != 0 && bitmap->selectedInto != hdc) return 0;
        const HBITMAP previous = dc->bitmap;
        // The old bitmap is released before the new one is claimed. In the other order, selecting
        // the same bitmap again would clear its own mark and let it be deleted while in use.
        if (auto old = table.get<BitmapObject>(previous); old && old->selectedInto == hdc) {
            old->selectedInto = 0;
        }
        // The stock bitmap is left unmarked, so several DCs can hold it at once.
        if (!stock) bitmap->selectedInto = hdc;
        dc->bitmap = object;
        return previous;
    }
    if (std::holds_alternative<BrushObject>(*o)) return SwapSelection<BrushObject>(dc->brush, object);
    if (std::holds_alternative<PenObject>(*o)) return SwapSelection<PenObject>(dc->pen, object);
    if (std::holds_alternative<FontObject>(*o)) return SwapSelection<FontObject>(dc->font, object);
    // DCs and icons cannot be selected.
    return 0;
}

// Deleting an object that a DC still holds fails and leaves the object alive, as Windows does
// for bitmaps; brushes, pens and fonts are treated the same way. Stock objects are never
// deleted, and the call succeeds. DCs go through DeleteDC and icons through DestroyIcon.
BOOL DeleteObject(HGDIOBJ object) {
    ObjectTable& table = Objects();
    GdiObject* o = table.find(object);
    if (!o) return FALSE;
    // Tested before the held check, so deleting a stock object succeeds even while a DC holds it.
    if (table.isStock(object)) return TRUE;
    const bool held = std::visit(
        [](const auto& x) -> bool {
            using T = std::decay_t<decltype(x)>;
            // Bitmaps record the one DC that holds them, while brushes, pens and fonts keep a
            // count. DCs and icons always answer held, which makes this call fail for them.
            if constexpr (std::is_same_v<T, BitmapObject>) return x.selectedInto != 0;
            else if constexpr (std::is_same_v<T, DcObject> || std::is_same_v<T, IconObject>) return true;
            else return x.selections != 0;
        },
        *o);
    if (held) return FALSE;
    table.remove(object);
    return TRUE;
}

// Returns the number of bytes copied, cut to `size` when the structure is larger. With a null
// buffer it returns the full size needed, and for a DC, an icon or an unknown handle 0.
int GetObject(HGDIOBJ object, int size, void* buffer) {
    GdiObject* o = Objects().find(object);
    if (!o || size < 0) return 0;
    auto give = [&](const auto& value) -> int {
        const int n = static_cast<int>(sizeof(value));
        if (!buffer) return n;
        const int copied = std::min(size, n);
        std::memcpy(buffer, &value, static_cast<size_t>(copied));
        return copied;
    };
    if (auto bitmap = std::get_if<BitmapObject>(o)) {
        BITMAP bm{};
        // Colour bitmaps are described as 4 bits per pixel although the surface keeps 32-bit
        // pixels. A width of 100 therefore reports 50 bytes per row.
        const int bits = bitmap->monochrome ? 1 : 4;
        bm.bmWidth = static_cast<int16_t>(bitmap->surface->width());
        bm.bmHeight = static_cast<int16_t>(bitmap->surface->height());
        bm.bmWidthBytes = static_cast<int16_t>(WidthBytes(bm.bmWidth, bits));
        bm.bmPlanes = 1;
        bm.bmBitsPixel = static_cast<BYTE>(bits);
        return give(bm);
    }
    if (auto brush = std::get_if<BrushObject>(o)) {
        LOGBRUSH lb{};
        lb.lbStyle = brush->hollow ? BS_NULL : BS_SOLID;
        lb.lbColor = brush->color;
        return give(lb);
    }
    if (auto pen = std::get_if<PenObject>(o)) {
        LOGPEN lp{};
        lp.lopnStyle = static_cast<UINT>(pen->style);
        // The width goes in x alone; y stays 0.
        lp.lopnWidth.x = static_cast<int16_t>(pen->width);
        lp.lopnColor = pen->color;
        return give(lp);
    }
    if (auto font = std::get_if<FontObject>(o)) return give(font->logFont);
    return 0;
}

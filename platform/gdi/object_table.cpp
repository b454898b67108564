/*
 * Keeps GDI objects in slots and hands out 16-bit handles, each a slot index plus kFirstHandle.
 * remove() empties a slot and queues its index; add() draws on that queue or grows the table.
 * Stock objects and the default bitmap are made on first request and go through the same add(),
 * flagged so that remove() leaves them alone.
 */
#include "platform/gdi/object_table.h"

#include "platform/gdi/fonts.h"
#include "platform/gdi/gdi_state.h"

namespace dw::gdi {
namespace {

// Freed slots are reused only once this many wait, so a handle just deleted is not handed out
// again at once.
constexpr size_t kReuseAfter = 64;
// Keeps the last handle within 16 bits: 0xFFE0 slots, so index 0xFFDF becomes handle 0xFFFF.
constexpr size_t kMaxSlots = 0x10000 - ObjectTable::kFirstHandle;

std::optional<GdiObject> MakeStockObject(int index) {
    switch (index) {
    case WHITE_BRUSH: return BrushObject{RGB(255, 255, 255)};
    case LTGRAY_BRUSH: return BrushObject{RGB(192, 192, 192)};
    case GRAY_BRUSH: return BrushObject{RGB(128, 128, 128)};
    case DKGRAY_BRUSH: return BrushObject{RGB(64, 64, 64)};
    case BLACK_BRUSH: return BrushObject{RGB(0, 0, 0)};
    case NULL_BRUSH: return BrushObject{0, true};
    case WHITE_PEN: return PenObject{PS_SOLID, 1, RGB(255, 255, 255)};
    case BLACK_PEN: return PenObject{PS_SOLID, 1, RGB(0, 0, 0)};
    case NULL_PEN: return PenObject{PS_NULL, 1, 0};
    case OEM_FIXED_FONT:
    case ANSI_FIXED_FONT:
    case ANSI_VAR_FONT:
    case SYSTEM_FONT:
    case DEVICE_DEFAULT_FONT:
    case SYSTEM_FIXED_FONT: {
        FontObject font;
        font.logFont = StockFontLogFont(index);
        font.face = RealizeFont(font.logFont);
        return font;
    }
    default: return std::nullopt;
    }
}

}  // namespace

HANDLE ObjectTable::add(GdiObject object, bool stock) {
    size_t index;
    // With 64 or fewer slots waiting the table grows instead; once it is at kMaxSlots, a queue of
    // any length is used.
    if (freeSlots_.size() > kReuseAfter || (slots_.size() >= kMaxSlots && !freeSlots_.empty())) {
        index = freeSlots_.front();
        freeSlots_.pop_front();
    } else if (slots_.size() < kMaxSlots) {
        index = slots_.size();
        slots_.push_back(std::make_unique<Slot>());
    } else {
        return 0;
    }
    slots_[index]->object = std::move(object);
    slots_[index]->stock = stock;
    if (!stock) ++live_;
    return static_cast<HANDLE>(index + kFirstHandle);
}

void ObjectTable::remove(HANDLE h) {
    if (h < kFirstHandle) return;
    const size_t index = h - kFirstHandle;
    // A second remove() of the same handle stops here at the empty slot. Otherwise its index would
    // be queued twice, two later objects would share a slot, and live_ would drop too far.
    if (index >= slots_.size() || !slots_[index]->object || slots_[index]->stock) return;
    slots_[index]->object.reset();
    freeSlots_.push_back(index);
    --live_;
}

bool ObjectTable::isStock(HANDLE h) const {
    if (h < kFirstHandle) return false;
    const size_t index = h - kFirstHandle;
    return index < slots_.size() && slots_[index]->object && slots_[index]->stock;
}

HGDIOBJ ObjectTable::stock(int index) {
    if (index < 0 || index > SYSTEM_FIXED_FONT) return 0;
    if (stockHandles_.empty()) stockHandles_.assign(SYSTEM_FIXED_FONT + 1, 0);
    HGDIOBJ& h = stockHandles_[static_cast<size_t>(index)];
    // 0 means not made yet. An index without a case in MakeStockObject stays 0 and is tried again
    // on each call.
    if (h == 0) {
        if (auto object = MakeStockObject(index)) h = add(std::move(*object), true);
    }
    return h;
}

HBITMAP ObjectTable::defaultBitmap() {
    if (defaultBitmap_ == 0) {
        BitmapObject bitmap;
        bitmap.surface = std::make_unique<video::Surface>(1, 1);
        bitmap.surface->pixels()[0] = 0;
        bitmap.monochrome = true;
        defaultBitmap_ = add(std::move(bitmap), true);
    }
    return defaultBitmap_;
}

ObjectTable& Objects() { return State().table<ObjectTable>(); }

}  // namespace dw::gdi

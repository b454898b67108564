// The process's table of GDI objects behind 16-bit handles, with the stock objects.
#pragma once

#include <cstddef>
#include <deque>
#include <memory>
#include <optional>
#include <vector>

#include "platform/gdi/objects.h"

namespace dw::gdi {

class ObjectTable {
public:
    // Handles start here; 0 is never a handle.
    static constexpr HANDLE kFirstHandle = 0x20;

    // Stores `object` under a new handle; 0 when all handles are taken.
    HANDLE add(GdiObject object, bool stock = false);
    void remove(HANDLE h);
    bool isStock(HANDLE h) const;

    GdiObject* find(HANDLE h) {
        const size_t index = static_cast<size_t>(h) - kFirstHandle;
        if (index >= slots_.size() || !slots_[index]->object) return nullptr;  // h below the first wraps
        return &*slots_[index]->object;
    }
    template <class T>
    T* get(HANDLE h) {
        GdiObject* o = find(h);
        return o ? std::get_if<T>(o) : nullptr;
    }

    // The stock object of GetStockObject's index, made on first use; 0 for an unknown index.
    HGDIOBJ stock(int index);
    // The 1x1 monochrome bitmap that every new memory DC holds.
    HBITMAP defaultBitmap();

    // Objects that are not stock objects.
    size_t liveCount() const { return live_; }

private:
    struct Slot {
        std::optional<GdiObject> object;
        bool stock = false;
    };
    // Each slot on its own, so that objects never move while in use; the look-up of every
    // drawing call is one index into this vector.
    std::vector<std::unique_ptr<Slot>> slots_;
    std::deque<size_t> freeSlots_;  // reused oldest first, so a stale handle rarely hits
    size_t live_ = 0;
    std::vector<HGDIOBJ> stockHandles_;
    HBITMAP defaultBitmap_ = 0;
};

// The table of the running session (gdi::State()).
ObjectTable& Objects();

// A new bitmap (pixels not cleared); 0 when the size is not allowed or memory is short.
HBITMAP MakeBitmap(int width, int height, bool monochrome);

// Lets go of everything a DC holds (bitmap, brush, pen, font) before the DC goes away.
void ReleaseSelections(HDC hdc, DcObject& dc);

}  // namespace dw::gdi

// Memory and window device contexts.
#include <map>

#include "platform/gdi/internal/canvas.h"
#include "platform/gdi/object_table.h"
#include "platform/gdi/gdi_state.h"
#include "dwtest.h"

namespace dw::gdi {
namespace {

// A DC with the defaults of Windows: white brush, black pen, system font, black text on an
// opaque white background.
DcObject NewDc() {
    DcObject dc;
    ObjectTable& table = Objects();
    dc.brush = table.stock(WHITE_BRUSH);
    dc.pen = table.stock(BLACK_PEN);
    dc.font = table.stock(SYSTEM_FONT);
    return dc;
}

// Whom to tell when a window's surface changed (USER, for the session).
struct SurfaceChanged {
    void (*callback)(HWND) = nullptr;
};

struct WindowTransferCounts {
    std::map<HWND, uint64_t> counts;
};

std::map<HWND, uint64_t>& WindowTransfers() { return State().table<WindowTransferCounts>().counts; }

// Open window DCs by window, so that they can follow a window to a new surface.
struct WindowDcs {
    std::multimap<HWND, HDC> dcs;
};

std::multimap<HWND, HDC>& OpenWindowDcs() { return State().table<WindowDcs>().dcs; }

}  // namespace

HDC CreateWindowDC(const DrawTarget& target) {
    DcObject dc = NewDc();
    dc.isWindow = true;
    dc.target = target;
    const HDC hdc = Objects().add(std::move(dc));
    if (hdc) OpenWindowDcs().emplace(target.window, hdc);
    return hdc;
}

bool DeleteWindowDC(HDC hdc) {
    auto dc = Objects().get<DcObject>(hdc);
    if (!dc || !dc->isWindow) return false;
    auto [first, last] = OpenWindowDcs().equal_range(dc->target.window);
    for (auto it = first; it != last; ++it) {
        if (it->second == hdc) {
            OpenWindowDcs().erase(it);
            break;
        }
    }
    ReleaseSelections(hdc, *dc);
    Objects().remove(hdc);
    return true;
}

void RetargetWindowDCs(HWND window, video::Surface* surface, int originX, int originY, const RECT& clip) {
    // A window losing its surface is going away: its transfer count goes with it, so that a
    // later window given the same handle starts from zero.
    if (surface == nullptr) WindowTransfers().erase(window);
    auto [first, last] = OpenWindowDcs().equal_range(window);
    for (auto it = first; it != last; ++it) {
        if (auto dc = Objects().get<DcObject>(it->second)) {
            dc->target.surface = surface;
            dc->target.originX = originX;
            dc->target.originY = originY;
            dc->target.clip = clip;
        }
    }
}

void SetSurfaceChangedCallback(void (*callback)(HWND window)) { State().table<SurfaceChanged>().callback = callback; }

void NotifySurfaceChanged(const DrawTarget& target) {
    if (auto surfaceChanged = State().table<SurfaceChanged>().callback)
        surfaceChanged(target.topLevel ? target.topLevel : target.window);
}

void CountWindowTransfer(HWND window) { ++WindowTransfers()[window]; }

}  // namespace dw::gdi

using namespace dw::gdi;

HDC CreateCompatibleDC(HDC hdc) {
    if (hdc && !Objects().get<DcObject>(hdc)) return 0;
    DcObject dc = NewDc();
    ObjectTable& table = Objects();
    dc.bitmap = table.defaultBitmap();
    return table.add(std::move(dc));
}

BOOL DeleteDC(HDC hdc) {
    auto dc = Objects().get<DcObject>(hdc);
    if (!dc) return FALSE;
    if (dc->isWindow) return DeleteWindowDC(hdc) ? TRUE : FALSE;
    ReleaseSelections(hdc, *dc);
    Objects().remove(hdc);
    return TRUE;
}

namespace dwtest {

uint64_t FullWindowTransfers(HWND hwnd) {
    auto& counts = WindowTransfers();
    auto it = counts.find(hwnd);
    return it == counts.end() ? 0 : it->second;
}

}  // namespace dwtest

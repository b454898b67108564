// The colours and modes that a DC keeps, and what the display device reports of itself.
#include "platform/gdi/internal/canvas.h"
#include "platform/gdi/object_table.h"
#include "platform/video/screen.h"

using namespace dw::gdi;

namespace {

// The display is a 16-colour VGA-class device at 96 dots per inch.
constexpr int kDisplayBitsPerPixel = 4;
constexpr int kDisplayColors = 16;
constexpr int kDisplayDpi = 96;
constexpr int kDefaultWidth = 640;
constexpr int kDefaultHeight = 480;

// Runs f on the DC behind the handle, or returns the failure value if the handle names no DC.
template <class T, class F>
T WithDc(HDC hdc, T failed, F f) {
    auto dc = Objects().get<DcObject>(hdc);
    return dc ? f(*dc) : failed;
}

}  // namespace

COLORREF SetTextColor(HDC hdc, COLORREF color) {
    return WithDc(hdc, CLR_INVALID, [&](DcObject& dc) {
        const COLORREF previous = dc.textColor;
        // Only the three colour bytes are kept, so a flag in the top byte is lost: 0x02FF0000 is
        // stored as 0x00FF0000.
        dc.textColor = color & 0xFFFFFF;
        return previous;
    });
}

COLORREF GetTextColor(HDC hdc) {
    return WithDc(hdc, CLR_INVALID, [](DcObject& dc) { return dc.textColor; });
}

COLORREF SetBkColor(HDC hdc, COLORREF color) {
    return WithDc(hdc, CLR_INVALID, [&](DcObject& dc) {
        const COLORREF previous = dc.bkColor;
        dc.bkColor = color & 0xFFFFFF;
        return previous;
    });
}

int SetBkMode(HDC hdc, int mode) {
    // An unknown mode is refused before the DC is touched; 0 also stands for a bad handle.
    if (mode != TRANSPARENT && mode != OPAQUE) return 0;
    return WithDc(hdc, 0, [&](DcObject& dc) {
        const int previous = dc.bkMode;
        dc.bkMode = mode;
        return previous;
    });
}

int GetDeviceCaps(HDC hdc, int index) {
    auto dc = Objects().get<DcObject>(hdc);
    if (!dc) return 0;
    switch (index) {
    case HORZRES:
    case VERTRES: {
        int width = kDefaultWidth, height = kDefaultHeight;
        // The running screen decides the size even for a memory DC. Without a screen the DC's own
        // surface does, and the fixed default serves when there is neither.
        if (auto screen = dw::video::TheScreen()) {
            width = screen->width();
            height = screen->height();
        } else if (auto canvas = CanvasOf(*dc)) {
            width = canvas->surface->width();
            height = canvas->surface->height();
        }
        return index == HORZRES ? width : height;
    }
    // Four bits on one plane make 2^4 = 16 colours, so this must agree with kDisplayColors. The
    // answer does not depend on the DC's canvas.
    case BITSPIXEL: return kDisplayBitsPerPixel;
    case PLANES: return 1;
    case NUMCOLORS: return kDisplayColors;
    case LOGPIXELSX:
    case LOGPIXELSY: return kDisplayDpi;
    default: return 0;
    }
}

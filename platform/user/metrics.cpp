/*
 * Answers questions about system colours, brushes and sizes, mostly from constants; the screen
 * size, the pen module and the font units are looked up at each call. Brushes are made on first
 * request and kept in the session state, so callers share the handles that SystemColorBrush
 * returns.
 */
#include "platform/user/metrics.h"

#include <array>

#include "platform/gdi/fonts.h"
#include "platform/kernel/pen_windows.h"
#include "platform/video/screen.h"
#include "platform/user/user_state.h"
#include "win16/gdi.h"

namespace dw::user {

namespace {

// The highest colour index plus one. A new colour needs its entry in kSystemColors at the same
// index: entries left out at the end would silently become 0, black.
constexpr int kColorCount = COLOR_BTNHIGHLIGHT + 1;

// The colours of a fresh Windows 3.1 installation.
constexpr std::array<COLORREF, kColorCount> kSystemColors = {
    RGB(192, 192, 192),  // COLOR_SCROLLBAR
    RGB(192, 192, 192),  // COLOR_BACKGROUND
    RGB(0, 0, 128),      // COLOR_ACTIVECAPTION
    RGB(255, 255, 255),  // COLOR_INACTIVECAPTION
    RGB(255, 255, 255),  // COLOR_MENU
    RGB(255, 255, 255),  // COLOR_WINDOW
    RGB(0, 0, 0),        // COLOR_WINDOWFRAME
    RGB(0, 0, 0),        // COLOR_MENUTEXT
    RGB(0, 0, 0),        // COLOR_WINDOWTEXT
    RGB(255, 255, 255),  // COLOR_CAPTIONTEXT
    RGB(192, 192, 192),  // COLOR_ACTIVEBORDER
    RGB(192, 192, 192),  // COLOR_INACTIVEBORDER
    RGB(255, 255, 255),  // COLOR_APPWORKSPACE
    RGB(0, 0, 128),      // COLOR_HIGHLIGHT
    RGB(255, 255, 255),  // COLOR_HIGHLIGHTTEXT
    RGB(192, 192, 192),  // COLOR_BTNFACE
    RGB(128, 128, 128),  // COLOR_BTNSHADOW
    RGB(128, 128, 128),  // COLOR_GRAYTEXT
    RGB(0, 0, 0),        // COLOR_BTNTEXT
    RGB(0, 0, 0),        // COLOR_INACTIVECAPTIONTEXT
    RGB(255, 255, 255),  // COLOR_BTNHIGHLIGHT
};

// Made on first use, deleted with the session.
struct ColorBrushes {
    ColorBrushes() = default;
    // A copy would hold the same handles and delete them a second time.
    ColorBrushes(const ColorBrushes&) = delete;
    ColorBrushes& operator=(const ColorBrushes&) = delete;
    ~ColorBrushes() {
        for (HBRUSH brush : brushes) {
            // Slots whose colour was never asked for are still 0.
            if (brush) DeleteObject(brush);
        }
    }
    std::array<HBRUSH, kColorCount> brushes{};
};

std::array<HBRUSH, kColorCount>& Brushes() { return State().table<ColorBrushes>().brushes; }

}  // namespace

int ScreenWidth() {
    video::Screen* screen = video::TheScreen();
    // Without a screen the size is taken as 640 by 480.
    return screen ? screen->width() : 640;
}

int ScreenHeight() {
    video::Screen* screen = video::TheScreen();
    return screen ? screen->height() : 480;
}

HBRUSH SystemColorBrush(int index) {
    // An unknown index gets the white window brush, while GetSysColor answers 0, black, for the
    // same index.
    if (index < 0 || index >= kColorCount) index = COLOR_WINDOW;
    // Taken by reference, so that the new brush lands in the table. If creation fails the slot
    // stays 0 and the next call tries again.
    HBRUSH& brush = Brushes()[static_cast<size_t>(index)];
    if (!brush) brush = CreateSolidBrush(kSystemColors[static_cast<size_t>(index)]);
    return brush;
}

}  // namespace dw::user

using namespace dw::user;

DWORD GetSysColor(int index) {
    if (index < 0 || index >= kColorCount) return 0;
    return kSystemColors[static_cast<size_t>(index)];
}

int GetSystemMetrics(int index) {
    switch (index) {
    case SM_CXSCREEN: return ScreenWidth();
    case SM_CYSCREEN: return ScreenHeight();
    case SM_CXFULLSCREEN: return ScreenWidth();
    // The screen less one caption: 480 - 20 = 460 rows.
    case SM_CYFULLSCREEN: return ScreenHeight() - kCaptionHeight;
    case SM_CXVSCROLL:
    case SM_CYHSCROLL:
    case SM_CYVSCROLL:
    case SM_CXHSCROLL:
    case SM_CYVTHUMB:
    case SM_CXHTHUMB: return kScrollBarSize;
    case SM_CYCAPTION: return kCaptionHeight;
    case SM_CXBORDER:
    case SM_CYBORDER: return kBorder;
    case SM_CXDLGFRAME:
    case SM_CYDLGFRAME: return kDialogFrame;
    case SM_CXFRAME:
    case SM_CYFRAME: return kThickFrame;
    case SM_CXICON:
    case SM_CYICON: return kIconSize;
    case SM_CXCURSOR:
    case SM_CYCURSOR: return kCursorSize;
    case SM_CYMENU: return kMenuHeight;
    case SM_CXSIZE:
    case SM_CYSIZE: return kCaptionHeight - 2;
    case SM_CXMIN: return 100;
    // Room for the caption and the thick frame above and below: 20 + 2 * 4 = 28.
    case SM_CYMIN: return kCaptionHeight + 2 * kThickFrame;
    case SM_MOUSEPRESENT: return 1;
    case SM_CXDOUBLECLK:
    case SM_CYDOUBLECLK: return kDoubleClickDistance;
    case SM_PENWINDOWS: return dw::kernel::PenWindowsModule();
    default: return 0;
    }
}

// The width is in the low word and the height in the high word: 7 and 16 give 0x00100007.
LONG GetDialogBaseUnits(void) { return MAKELONG(dw::gdi::SystemFontAverageWidth(), dw::gdi::SystemFontCellHeight()); }

/*
 * Draws the two marks straight onto the caller's device context, with x and y as the top left
 * corner and the colours read from the system at each call. The box is built from filled and
 * framed rectangles, the circle from a pixel map; in both the check mark comes last, over the
 * finished inside.
 */
#include "platform/controls/internal/glyphs.h"

#include "platform/controls/control_support.h"

namespace dw::controls {

void DrawPlainCheckBox(HDC hdc, int x, int y, const ctl3d::GlyphState& state) {
    constexpr int kSize = 13;
    const COLORREF ink = state.disabled ? GetSysColor(COLOR_GRAYTEXT) : GetSysColor(COLOR_WINDOWFRAME);
    const RECT box{static_cast<int16_t>(x), static_cast<int16_t>(y), static_cast<int16_t>(x + kSize),
                   static_cast<int16_t>(y + kSize)};
    // Check 2 shows only as the face colour inside; the cross below is for check 1 alone.
    FillColor(hdc, box, state.check == 2 ? GetSysColor(COLOR_BTNFACE) : GetSysColor(COLOR_WINDOW));
    FrameColor(hdc, box, ink);
    if (state.pushed) {
        RECT inner = box;
        InflateRect(&inner, -1, -1);
        FrameColor(hdc, inner, ink);
    }
    if (state.check == 1) {
        // The X from corner to corner inside the frame.
        for (int i = 2; i <= kSize - 3; ++i) {
            // The strokes cover offsets 2 to 10 of 13: i = 2 sets columns 2 and 10, and at i = 6
            // both fall on column 6, where they cross.
            SetPixel(hdc, x + i, y + i, ink);
            SetPixel(hdc, x + kSize - 1 - i, y + i, ink);
        }
    }
}

void DrawPlainRadio(HDC hdc, int x, int y, const ctl3d::GlyphState& state) {
    // O: the ring, I: the ring's inner pixels (inked while pressed), i: inside.
    static const char* const kRows[12] = {
        "....OOOO....", "..OOIIIIOO..", ".OIIiiiiIIO.", ".OIiiiiiiIO.", "OIiiiiiiiiIO", "OIiiiiiiiiIO",
        "OIiiiiiiiiIO", "OIiiiiiiiiIO", ".OIiiiiiiIO.", ".OIIiiiiIIO.", "..OOIIIIOO..", "....OOOO....",
    };
    const COLORREF ink = state.disabled ? GetSysColor(COLOR_GRAYTEXT) : GetSysColor(COLOR_WINDOWFRAME);
    const COLORREF inside = GetSysColor(COLOR_WINDOW);
    for (int j = 0; j < 12; ++j) {
        for (int i = 0; i < 12; ++i) {
            switch (kRows[j][i]) {
            case 'O': SetPixel(hdc, x + i, y + j, ink); break;
            case 'I': SetPixel(hdc, x + i, y + j, state.pushed ? ink : inside); break;
            case 'i': SetPixel(hdc, x + i, y + j, inside); break;
            // The map's dots lie outside the circle and keep the background that is already there.
            default: break;
            }
        }
    }
    // Two overlapping bars, 2 by 4 and 4 by 2, make a 4 by 4 dot without its corner pixels,
    // centred in the circle.
    if (state.check) {
        FillColor(hdc,
                  RECT{static_cast<int16_t>(x + 5), static_cast<int16_t>(y + 4), static_cast<int16_t>(x + 7),
                       static_cast<int16_t>(y + 8)},
                  ink);
        FillColor(hdc,
                  RECT{static_cast<int16_t>(x + 4), static_cast<int16_t>(y + 5), static_cast<int16_t>(x + 8),
                       static_cast<int16_t>(y + 7)},
                  ink);
    }
}

}  // namespace dw::controls

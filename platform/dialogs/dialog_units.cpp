/*
 * Converts dialog units to pixels and makes and measures the fonts behind them. BaseUnitsOf gives
 * the base units that DialogUnitsToPixels scales by, and MulDivRound does the rounding for both
 * rectangles and font heights.
 */
#include "platform/dialogs/dialog_units.h"

#include <cstring>

#include "platform/gdi/fonts.h"
#include "win16/gdi.h"
#include "win16/user.h"

namespace dw::dialogs {

int MulDivRound(int a, int b, int c) {
    if (c == 0) return -1;
    const long long product = static_cast<long long>(a) * b;
    // Half the divisor is added to the magnitude and the sign put back last: 3 * 6 / 4 is (18 + 2)
    // / 4 = 5, and -3 gives -5.
    const long long half = (c < 0 ? -c : c) / 2;
    const bool negative = (product < 0) != (c < 0);
    const long long magnitude = ((product < 0 ? -product : product) + half) / (c < 0 ? -c : c);
    return static_cast<int>(negative ? -magnitude : magnitude);
}

RECT DialogUnitsToPixels(const RECT& units, const BaseUnits& base) {
    RECT pixels;
    pixels.left = static_cast<int16_t>(MulDivRound(units.left, base.x, 4));
    pixels.right = static_cast<int16_t>(MulDivRound(units.right, base.x, 4));
    pixels.top = static_cast<int16_t>(MulDivRound(units.top, base.y, 8));
    pixels.bottom = static_cast<int16_t>(MulDivRound(units.bottom, base.y, 8));
    return pixels;
}

HFONT CreateDialogFont(int pointSize, const std::string& face) {
    int pixelsPerInch = 96;
    if (const HDC screen = GetDC(0)) {
        if (const int dpi = GetDeviceCaps(screen, LOGPIXELSY); dpi > 0) pixelsPerInch = dpi;
        ReleaseDC(0, screen);
    }
    LOGFONT lf{};
    // A negative height asks for character height without internal leading: 8 points at 96 pixels
    // per inch give -11.
    lf.lfHeight = static_cast<int16_t>(-MulDivRound(pointSize, pixelsPerInch, 72));
    lf.lfWeight = FW_BOLD;
    lf.lfPitchAndFamily = VARIABLE_PITCH | FF_SWISS;
    // The zeroed structure keeps the last byte null when a long name is cut.
    std::strncpy(lf.lfFaceName, face.c_str(), LF_FACESIZE - 1);
    return CreateFontIndirect(&lf);
}

BaseUnits BaseUnitsOf(HFONT font) {
    if (!font) {
        const LONG units = GetDialogBaseUnits();
        return BaseUnits{LOWORD(units), HIWORD(units)};
    }
    const gdi::BaseUnits units = gdi::DialogBaseUnits(font);
    return BaseUnits{units.x, units.y};
}

}  // namespace dw::dialogs

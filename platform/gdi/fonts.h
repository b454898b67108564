// Fonts: how a LOGFONT becomes a realized face, the stock fonts, and the font facts that USER
// needs for dialog layout.
#pragma once

#include <memory>

#include "platform/gdi/font_face.h"
#include "win16/gdi.h"

namespace dw::gdi {

// ---- For USER ------------------------------------------------------------------------------
// The system font (SYSTEM_FONT, the font of dialogs without DS_SETFONT): bold sans with a
// cell height of 16 pixels at 96 dpi. GetDialogBaseUnits returns
// MAKELONG(SystemFontAverageWidth(), SystemFontCellHeight()).
int SystemFontCellHeight();
int SystemFontAverageWidth();

// Dialog base units of a font, as Windows measures a dialog font: x is the average advance of
// the 52 letters A-Z and a-z, rounded; y is the cell height. An unknown handle measures the
// system font.
struct BaseUnits {
    int x = 0;
    int y = 0;
};
BaseUnits DialogBaseUnits(HFONT font);

// ---- Inside GDI ----------------------------------------------------------------------------
// The face that draws a LOGFONT: "MS Sans Serif", "Helv", "System", "" and the Swiss family map
// to the packaged sans font; Roman faces to a serif one; fixed-pitch and Modern to a mono one.
// Negative lfHeight is the character (em) height, positive the cell height, 0 the default.
std::shared_ptr<FontFace> RealizeFont(const LOGFONT& logFont);
LOGFONT StockFontLogFont(int index);
// The face of a font handle; the system font for anything else.
FontFace& FaceOf(HFONT font);

}  // namespace dw::gdi

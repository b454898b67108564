// Dialog units: a quarter of the average character width across, an eighth of the character
// height down, in the dialog's font.
#pragma once

#include <string>

#include "win16/types.h"

namespace dw::dialogs {

struct BaseUnits {
    int x = 0;
    int y = 0;
};

// a * b / c rounded to the nearest integer, halves away from zero (as MulDiv does).
int MulDivRound(int a, int b, int c);
// A rectangle in dialog units as pixels.
RECT DialogUnitsToPixels(const RECT& units, const BaseUnits& base);

// The font a template names: `pointSize` points of `face`, bold as dialog text is. 0 when it
// cannot be made.
HFONT CreateDialogFont(int pointSize, const std::string& face);
// The base units of a font as Windows measures them for dialogs (0: the system font).
BaseUnits BaseUnitsOf(HFONT font);

}  // namespace dw::dialogs

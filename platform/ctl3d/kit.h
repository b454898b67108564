// The 3-D controls kit as the dialog manager and the controls see it: which instances have it
// registered and subclassing their dialogs, which dialogs wear the 3-D look, and how that look
// is drawn (grey faces, sunken edit borders, etched frames, check boxes and radio buttons from
// bitmap 26567 of the registered program).
#pragma once

#include "win16/types.h"

namespace dw::ctl3d {

// The resource id of the check box and radio button pictures: 70 x 39 pixels, five columns of
// 14-pixel cells and three rows of 13-pixel cells.
inline constexpr WORD kCheckBitmapId = 26567;

// True when a display of that depth shows the kit's colours (16 colours or more).
bool EnoughColors(int bitsPerPixel, int planes);

// True when dialogs created now for `instance` get the 3-D look: the instance is registered
// and has automatic subclassing on.
bool SubclassesDialogsOf(HINSTANCE instance);
// The dialog manager marks each dialog it gives the 3-D look, and forgets it when it is
// destroyed.
void MarkDialog(HWND dialog, HINSTANCE instance);
void ForgetDialog(HWND dialog);
bool IsThreeD(HWND dialog);
// True when `control`'s parent is a dialog with the 3-D look.
bool ControlIsThreeD(HWND control);

// The picture of check boxes and radio buttons registered for the dialog's instance; 0 when
// there is none.
HBITMAP CheckPicture(HWND dialog);

// Colours for WM_CTLCOLOR in a 3-D dialog: edit fields and list boxes white, everything else
// on the button face.
HBRUSH CtlColor(HDC hdc, int ctlType);

enum class Glyph { CheckBox, RadioButton };
struct GlyphState {
    UINT check = 0;  // 0 clear, 1 checked, 2 grayed
    bool pushed = false;
    bool disabled = false;
};
// Size of a glyph in pixels (13 for a check box, 12 for a radio button).
int GlyphSize(Glyph glyph);
// Draws a glyph of the dialog's registered picture at (x, y); false when there is no picture.
bool DrawGlyph(HWND dialog, HDC hdc, int x, int y, Glyph glyph, const GlyphState& state);

// The parts of a 3-D dialog drawn on the dialog itself: a sunken edge around every visible
// edit field and list box with a border.
void PaintDialogEdges(HWND dialog, HDC hdc);
// A control of a 3-D dialog that paints over the place of such an edge (a label that reaches
// its field) draws the edge again onto its own DC after painting.
void PaintEdgesOnto(HWND control, HDC hdc);
// A frame etched into the face (group boxes and frames).
void DrawEtchedFrame(HDC hdc, const RECT& rect);
// A sunken one-pixel frame.
void DrawSunkenFrame(HDC hdc, const RECT& rect);

}  // namespace dw::ctl3d

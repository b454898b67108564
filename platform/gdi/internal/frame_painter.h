// Painting helpers for USER's controls and the 3-D look: frames in the Windows 3.1 style,
// drawn straight into a DC without brushes or pens.
#pragma once

#include "win16/types.h"

namespace dw::gdi {

// The colours of the 3-D look (COLORREF).
inline constexpr COLORREF kFaceColor = 0x00C0C0C0;       // button face, light grey
inline constexpr COLORREF kShadowColor = 0x00808080;     // button shadow, dark grey
inline constexpr COLORREF kHighlightColor = 0x00FFFFFF;  // button highlight, white
inline constexpr COLORREF kFrameColor = 0x00000000;      // window frame, black

// Fills a rectangle with one colour.
void FillSolidRect(HDC hdc, const RECT& rect, COLORREF color);
// Edges of `depth` pixels: top and left in `topLeft`, bottom and right in `bottomRight`.
void Draw3dFrame(HDC hdc, const RECT& rect, COLORREF topLeft, COLORREF bottomRight, int depth = 1);
// A push button: black outline with its corner pixels left out (two pixels thick for the
// default button), a white highlight and a two-pixel grey shadow inside, the face in light grey.
// Pressed, the shadow runs along the top and left instead and the highlight goes. Returns the
// face rectangle through `face` (where the caption goes), if given.
void DrawPushButton(HDC hdc, const RECT& rect, bool pressed, bool isDefault, RECT* face = nullptr);
// A sunken field (edit box, list box, check box square in the 3-D look): grey and white outer
// edges, black and light grey inner edges.
void DrawSunkenFrame(HDC hdc, const RECT& rect);
// A raised panel edge: white and grey outer edges, light grey and dark grey inner edges.
void DrawRaisedFrame(HDC hdc, const RECT& rect);

}  // namespace dw::gdi

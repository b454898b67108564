// The check box and radio button pictures of the plain (not 3-D) look.
#pragma once

#include "platform/ctl3d/kit.h"
#include "win16/types.h"

namespace dw::controls {

// A 13 x 13 box: white inside a black frame (two pixels while pressed), an X when checked,
// grey inside when grayed.
void DrawPlainCheckBox(HDC hdc, int x, int y, const ctl3d::GlyphState& state);
// A 12 x 12 circle: white inside a black ring (two pixels while pressed), a black dot when
// checked.
void DrawPlainRadio(HDC hdc, int x, int y, const ctl3d::GlyphState& state);

}  // namespace dw::controls

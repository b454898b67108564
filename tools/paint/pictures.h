// The program's pictures, each painted from scratch.
#pragma once

#include <vector>

#include "canvas.h"

namespace dw::paint {

// The four desktop tiles, 58 by 58: a raised grey tile with a drawing in the upper part and a
// sunken light-grey panel (columns 4 to 54, rows 41 to 54) for the label.
Canvas PaintCardData();
Canvas PaintNotes();
Canvas PaintPhone();
Canvas PaintChat();

Canvas PaintNote();        // 21 by 27: a sheet of ruled paper
Canvas PaintInfoWindow();  // 200 by 20: the message balloon
Canvas PaintAdvertise();   // 180 by 50: the banner

// 70 by 39: the 3-D check boxes and radio buttons (layout in docs/resources.md).
Canvas PaintCheckKit();

// 32 by 32: the program's icon; `transparent` receives its mask.
Canvas PaintIcon(std::vector<bool>& transparent);

}  // namespace dw::paint

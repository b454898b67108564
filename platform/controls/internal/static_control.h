// The "STATIC" class: text, icons, and filled or framed rectangles.
#pragma once

#include "win16/user.h"

namespace dw::controls {

LRESULT StaticProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

}  // namespace dw::controls

// The system menu of a window as state: its items and whether each is enabled. There is no
// menu on the screen; the state decides what the system commands may do.
#pragma once

#include "platform/user/internal/window.h"

namespace dw::user {

// The window's Close item is greyed or disabled in its system menu.
bool SystemCloseDisabled(HWND hwnd);
void FreeSystemMenu(Window& window);

}  // namespace dw::user

// The cursor: its shape (only whether there is one shows on the screen), the display count,
// and the pointer's position.
#pragma once

#include "win16/user.h"

namespace dw::user {

HCURSOR ArrowCursor();
// Gives a new session the arrow cursor and tells the screen to show the pointer.
void StartCursor();

}  // namespace dw::user

// The order of the top-level windows on the screen, and of children inside their parent.
#pragma once

#include "win16/types.h"

namespace dw::user {

// A top-level window stays above the others when it has WS_EX_TOPMOST or its owner does so.
bool EffectivelyTopmost(HWND hwnd);
// A new top-level window goes to the top of its band.
void InsertTopLevel(HWND hwnd);
// To the top of its band (topmost or not) with its owned windows above it; a child goes to the
// top of its siblings.
void BringToTop(HWND hwnd);
void SendToBottom(HWND hwnd);
// Just below `above`, when that is a sibling (or a top-level window of the same band).
void PlaceBelow(HWND hwnd, HWND above);

}  // namespace dw::user

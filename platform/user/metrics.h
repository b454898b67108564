// The fixed sizes and colours of the Windows 3.1 look that USER draws with.
#pragma once

#include "win16/user.h"

namespace dw::user {

inline constexpr int kCaptionHeight = 20;  // SM_CYCAPTION: the bar and its lower line
inline constexpr int kBorder = 1;
inline constexpr int kDialogFrame = 4;
inline constexpr int kThickFrame = 4;
inline constexpr int kScrollBarSize = 17;
inline constexpr int kIconSize = 32;
inline constexpr int kCursorSize = 32;
inline constexpr int kMenuHeight = 18;
inline constexpr int kDoubleClickDistance = 4;

int ScreenWidth();
int ScreenHeight();
// A brush of a system colour, kept for the whole session (do not delete it).
HBRUSH SystemColorBrush(int index);

}  // namespace dw::user

// The Windows tick count: milliseconds since the platform started, from a monotonic clock,
// wrapping at 32 bits; or the test clock, which only moves when a test moves it.
#pragma once

#include "win16/types.h"

namespace dw::kernel {

// True while a test has set the clock (dwtest::SetTickCount) and not gone back to the real
// one; USER's timers then fire only as the test advances the clock.
bool TestClockActive();
DWORD TickCount();

}  // namespace dw::kernel

// Timers: WM_TIMER made when the queue is read and a timer is due, never more than one
// pending per timer, on the tick count (the test clock when a test set one).
#pragma once

#include "win16/user.h"

namespace dw::user {

bool TakeDueTimer(MSG& msg, HWND filter, bool remove);
// Milliseconds until the next timer is due; 0 when one is due, -1 when there is none.
int MillisecondsUntilNextTimer();
void KillTimersOf(HWND hwnd);
// DispatchMessage of a WM_TIMER with a timer procedure: calls it; false when there is none.
bool CallTimerProc(const MSG& msg);

}  // namespace dw::user

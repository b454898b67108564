// Input: what the screen delivers, turned into mouse and keyboard messages when the queue is
// read, as Windows routes its system queue.
#pragma once

#include "win16/user.h"

namespace dw::user {

// Takes every event the screen has waiting into USER's input queue.
void DrainScreenInput();
// The message of the oldest input event, routed now: mouse messages to the capture or the
// window under the cursor (client coordinates), keys and characters to the focus (or the
// active window). False when there is no input, or the next one does not pass the filter.
bool TakeInputMessage(MSG& msg, HWND filter, UINT min, UINT max, bool remove);
// The pointer may be over another window now (one was shown, hidden or moved): the window
// under it gets WM_SETCURSOR when the queue is next read.
void CursorShapeMayHaveChanged();
void SendPendingSetCursor();
// Where the pointer is as far as USER has seen input; any thread.
POINT AsyncCursor();
void SetAsyncCursor(int x, int y);

}  // namespace dw::user

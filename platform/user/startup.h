// Ending the program as when its windows close. USER itself starts and ends with the session's
// UserState (user/user_state.h).
#pragma once

namespace dw::user {

// Asks the main thread to destroy every top-level window at its next read of the queue (or
// in the modal loop it is in), so that the program ends as when its windows close.
// Async-signal-safe: made for SIGTERM and SIGINT handlers.
void RequestCleanEnd();

}  // namespace dw::user

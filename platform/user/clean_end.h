// Ending the program cleanly on a signal: the main thread destroys every top-level window.
#pragma once

namespace dw::user {

// On the main thread, at every read of the queue: when an end was asked for since the last
// time, destroys every top-level window (activation moves without messages meanwhile).
void HandleCleanEnd();
// An end has been asked for in this session (it stays so until the session ends): modal loops
// end at once.
bool CleanEndRequested();
// Counts the requests from now on: requests made before the session began are not its own.
void StartCleanEnd();

}  // namespace dw::user

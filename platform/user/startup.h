// Starting and ending USER for a program or a test.
#pragma once

namespace dw::user {

// Sets USER up on the calling thread, which becomes the one thread that uses it: the system
// classes, the cursor, GDI's surface-changed callback. Needs the screen (video) started.
void Startup();
// Drops every window, class, timer, hook and queued message without sending a message.
void Shutdown();
// Asks the main thread to destroy every top-level window at its next read of the queue (or
// in the modal loop it is in), so that the program ends as when its windows close.
// Async-signal-safe: made for SIGTERM and SIGINT handlers.
void RequestCleanEnd();

}  // namespace dw::user

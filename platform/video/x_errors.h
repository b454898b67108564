// Xlib's error handling for the whole process: a lost X server ends the program at once and
// cleanly, and an error about one request (a window destroyed under us) is recorded, not fatal.
#pragma once

#include <cstdint>

namespace dw::video {

// The exit value of a program whose X server went away.
inline constexpr int kExitDisplayLost = 1;

// Installs the process's Xlib handlers; call after SDL (or the program) has opened its display,
// because SDL installs a handler of its own when it starts. Safe to call again.
// - The X server gone (its connection broke): "<program>: the X server went away; ending" on
//   stderr, the actions added below run, and the process ends with kExitDisplayLost. It neither
//   returns into Xlib (which cannot go on) nor runs destructors that would talk to the dead
//   server.
// - Any other X error: counted; an error naming a watched window marks that window lost.
void InstallXErrorHandlers();

// Runs when the X server goes away, just before the process ends; async-signal-safe code only
// (it may run in the middle of any Xlib call). At most a few actions; returns false when full.
bool AddDisplayLostAction(void (*action)());

// A foreign window whose X errors mean it is gone (BadWindow, BadDrawable on its id).
void WatchWindow(unsigned long window);
bool WatchedWindowLost();

// Whether `window` exists on the default display, asked on a connection of its own (with the
// process's handlers installed), so that a wrong window id never reaches SDL.
bool XWindowExists(unsigned long window);

// X errors seen since the process started, for diagnostics and tests.
uint64_t XErrorCount();

}  // namespace dw::video

// The modules of one desktop on several monitors, and across the framework's restarts: one
// module at a time runs the saver (a Windows directory runs one saver: a second one could not
// open the same IPX socket); every other one shows its frames. Who runs the saver is decided
// again whenever that changes: a module that starts while an owner still runs (or is still
// ending) shows its frames and becomes the owner once the old one has gone.
#pragma once

#include <functional>
#include <string>

namespace dw::startup {

// The shared-memory object the owner's frames go through, named after the user and the
// Windows directory (nothing of it lies in the Windows directory).
std::string ModuleFrameName();

// Runs the module: as the owner, `runSaver()` (WinMain with no previous instance, since only
// the owner runs it), publishing frames while other modules show them; else the owner's frames,
// scaled to this screen, until this module becomes the owner or ends (SIGTERM, SIGINT, the
// window's end). Returns the exit value.
int RunModule(const std::function<int()>& runSaver);

}  // namespace dw::startup

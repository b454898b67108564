// The modules of one desktop on several monitors: the first runs the saver and shares its
// frames; every other one shows them, since a Windows directory runs one saver at a time.
#pragma once

#include <string>

namespace dw::startup {

// The file the frames are shared through, in the Windows directory.
std::string ModuleFramePath();
// Makes the screen (another program's window) publish its frames to ModuleFramePath().
void ShareModuleFrames();
// Shows the shared frames, scaled to this screen, until SIGTERM or SIGINT or the window's end.
// Black until the first frame comes. Returns the exit value.
int MirrorModuleFrames();

}  // namespace dw::startup

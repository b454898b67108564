// The Windows directory of this desktop and how file names are found in it.
#pragma once

#include <string>

namespace dw::kernel {

// DW_WINDIR, or ~/.config/driftwhorl when it is not set.
std::string WindowsDirectoryFromEnvironment();
// The Windows directory in use: the one given to SetWindowsDirectory (Startup does), else the
// one from the environment. It is created (mode 0700, with missing parents) if it is missing.
std::string WindowsDirectory();
void SetWindowsDirectory(const std::string& path);

// The path of a file named as a Windows program names it: a name without a directory is a file
// of the Windows directory. The last part of the name is matched ignoring case against the
// files already in its directory (an exact match first); when none matches, the name is used
// as given.
std::string ResolveWindowsFile(const std::string& name);

}  // namespace dw::kernel

// The resource script statements: STRINGTABLE, BITMAP, ICON and DIALOG.
#pragma once

#include <filesystem>
#include <vector>

#include "resources.h"

namespace dw::rc {

// Preprocesses and parses the script at `path`; picture files are found relative to the file
// that names them. Throws RcError for the first fault.
std::vector<Resource> CompileScript(const std::filesystem::path& path);

}  // namespace dw::rc

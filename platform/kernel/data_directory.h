// Where an installed program's own data lies (the help file): beside the program, as Windows
// kept a program's files in its system directory.
#pragma once

#include <string>

namespace dw::kernel {

// The data directory of the running program: the one given to SetDataDirectory, else the
// directory of the program's own file joined with DW_DATA_FROM_BIN (../share/driftwhorl for
// programs installed in bin/). It works under any prefix and in an unpacked package; in the
// build tree it names a directory that does not exist, so nothing is found there.
std::string DataDirectory();
// Sets the data directory for this process (tests); an empty path goes back to the default.
void SetDataDirectory(const std::string& path);

}  // namespace dw::kernel

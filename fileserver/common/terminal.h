// Reading a password: from the terminal without echo, or a line of standard input when that
// is not a terminal.
#pragma once

#include <optional>
#include <string>

namespace dw::fileserver {

// Shows prompt (on the terminal only) and reads one line without its line end; nullopt at
// end of input.
std::optional<std::string> ReadPassword(const char* prompt);

}  // namespace dw::fileserver

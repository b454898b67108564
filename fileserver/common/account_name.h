// What makes a login name, for the server's accounts and the workstation's log-in alike.
#pragma once

#include <string_view>

namespace dw::fileserver {

// A login name: 1 to 47 printable characters, no blank and no colon.
bool ValidAccountName(std::string_view name);

}  // namespace dw::fileserver

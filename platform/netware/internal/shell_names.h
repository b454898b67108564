// Names the shell's calls hand to a program: a file server's name or a login name.
#pragma once

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/netware/fileserver_protocol.h"

namespace dw::netware {

// Copies `name` into a program's 48-byte buffer: at most kMaxNameLength (47) characters and a
// zero.
inline void CopyName(const std::string& name, char* buffer) {
    const size_t length = std::min(name.size(), kMaxNameLength);
    std::memcpy(buffer, name.data(), length);
    buffer[length] = '\0';
}

}  // namespace dw::netware

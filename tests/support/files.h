// Whole files for the tests: read and written byte for byte, and their permission bits.
#pragma once

#include <sys/types.h>

#include <string>

namespace testsupport {

// The whole content of a file; "" when there is none.
std::string ReadFile(const std::string& path);
// Makes the file hold `text` and nothing else.
void WriteFile(const std::string& path, const std::string& text);
// The permission bits of a file (07777); 0 when there is none.
mode_t ModeOf(const std::string& path);

}  // namespace testsupport

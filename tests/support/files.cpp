/*
 * Reads and writes go through binary streams, and the mode comes from stat.
 */
#include "tests/support/files.h"

#include <sys/stat.h>

#include <fstream>
#include <sstream>

namespace testsupport {

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void WriteFile(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

mode_t ModeOf(const std::string& path) {
    struct stat info {};
    // The mask drops the file type bits: a regular file's 0100644 becomes 0644.
    return ::stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

}  // namespace testsupport

// Where a piece of input came from, and the error dwrc reports about it.
#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>

namespace dw::rc {

struct Location {
    std::string file;
    int line = 0;
};

// A fault in the input. The message reads "file:line: error: what", or "file: error: what"
// when no line applies.
class RcError : public std::runtime_error {
public:
    RcError(const Location& where, const std::string& what);
};

// The longest input file read (script, header, picture or module definition).
inline constexpr size_t kMaxInputFileSize = 16 << 20;

// The bytes of an input file. Anything but a regular file of at most kMaxInputFileSize bytes
// (missing, a directory, a FIFO, a device, unreadable, too long) is an RcError at `where`.
std::string ReadInputFile(const std::string& path, const Location& where);

}  // namespace dw::rc

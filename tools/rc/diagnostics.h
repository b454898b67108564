// Where a piece of input came from, and the error dwrc reports about it.
#pragma once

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

}  // namespace dw::rc

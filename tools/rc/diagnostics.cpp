#include "diagnostics.h"

namespace dw::rc {

namespace {

std::string Format(const Location& where, const std::string& what) {
    std::string text = where.file.empty() ? std::string("dwrc") : where.file;
    if (where.line > 0) {
        text += ":" + std::to_string(where.line);
    }
    return text + ": error: " + what;
}

}  // namespace

RcError::RcError(const Location& where, const std::string& what)
    : std::runtime_error(Format(where, what)) {}

}  // namespace dw::rc

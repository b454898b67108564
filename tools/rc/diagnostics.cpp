#include "diagnostics.h"

#include "platform/kernel/regular_file.h"

namespace dw::rc {

namespace {

std::string Format(const Location& where, const std::string& what) {
    // Appended piece by piece: "literal" + std::string makes GCC 12 at -O3 warn of an overlap
    // its own inlined copy cannot have.
    std::string text = where.file.empty() ? std::string("dwrc") : where.file;
    if (where.line > 0) {
        text += ':';
        text += std::to_string(where.line);
    }
    text += ": error: ";
    text += what;
    return text;
}

}  // namespace

RcError::RcError(const Location& where, const std::string& what) : std::runtime_error(Format(where, what)) {}

std::string ReadInputFile(const std::string& path, const Location& where) {
    kernel::FileRead read = kernel::ReadRegularFile(path, kMaxInputFileSize);
    if (read.status == kernel::FileReadStatus::Missing)
        throw RcError(where, "cannot open '" + path + "': no such file");
    if (!read.ok()) throw RcError(where, read.problem);
    return std::move(read.contents);
}

}  // namespace dw::rc

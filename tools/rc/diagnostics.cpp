#include "diagnostics.h"

#include "kernel/regular_file.h"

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

std::string ReadInputFile(const std::string& path, const Location& where) {
    kernel::FileRead read = kernel::ReadRegularFile(path, kMaxInputFileSize);
    if (read.status == kernel::FileReadStatus::Missing) throw RcError(where, "cannot open '" + path + "': no such file");
    if (!read.ok()) throw RcError(where, read.problem);
    return std::move(read.contents);
}

}  // namespace dw::rc

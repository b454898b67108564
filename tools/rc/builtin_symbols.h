// The symbolic names a resource script may use without defining them: window, dialog and
// control styles and the standard command ids, with the values of the platform's USER header.
#pragma once

#include <cstdint>
#include <span>

namespace dw::rc {

struct BuiltinSymbol {
    const char* name;
    int64_t value;
};

std::span<const BuiltinSymbol> BuiltinSymbols();

}  // namespace dw::rc

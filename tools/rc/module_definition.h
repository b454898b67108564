// The module definition file (.def): the module's name, description, local heap and stack
// sizes, and its exported and imported procedures.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "diagnostics.h"

namespace dw::rc {

struct ModuleExport {
    std::string name;
    uint16_t ordinal = 0;  // 0 when none is given
};

struct ModuleImport {
    std::string name;      // the name the program calls it by
    std::string module;    // the library, upper case
    uint16_t ordinal = 0;  // 0 when imported by name
    std::string entry;     // the library's entry name when imported by name
};

struct ModuleDefinition {
    std::string name;
    std::string description;
    uint16_t heapSize = 0;
    uint16_t stackSize = 0;
    std::vector<ModuleExport> exports;
    std::vector<ModuleImport> imports;
};

// Reads NAME, DESCRIPTION, HEAPSIZE, STACKSIZE, EXPORTS and IMPORTS; EXETYPE, STUB, CODE,
// DATA, SEGMENTS and the mode statements are accepted and have no effect. Comments start
// with ';'. Throws RcError for the first fault.
ModuleDefinition ReadModuleDefinition(const std::filesystem::path& path);

}  // namespace dw::rc

// Writes the compiled resources and module definition as one C++ source file defining
// dwModuleResources and dwModuleLinkage (platform/kernel/module_resources.h).
#pragma once

#include <string>
#include <vector>

#include "module_definition.h"
#include "resources.h"

namespace dw::rc {

// `origin` names the inputs in the file's heading comment.
std::string WriteResourceSource(const std::vector<Resource>& resources, const ModuleDefinition& def,
                                const std::string& origin);

// A C++ string literal (with quotes) that spells `text` byte for byte.
std::string CppStringLiteral(const std::string& text);

}  // namespace dw::rc

// The program's resources as the other stand-ins fetch them (LoadBitmap, LoadIcon, dialog
// templates, LoadString): the bytes of one resource by type and name, straight from the
// table the resource compiler built.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "platform/kernel/module_resources.h"
#include "win16/types.h"

namespace dw::kernel {

// `type` is a resource type (RT_BITMAP, ...) or "#n"; `name` is MAKEINTRESOURCE(id), "#id"
// or a name, compared ignoring case. Empty when there is no such resource.
std::optional<std::span<const unsigned char>> FindResourceData(LPCSTR type, LPCSTR name);

// The table in use: the program's dwModuleResources, or the one set by UseModuleResources.
const DwModuleResources* ModuleResources();
// For tests of code that reads resources: use `table` instead of the program's own; null
// goes back to the program's table. The table must outlive its use.
void UseModuleResources(const DwModuleResources* table);

// The index of the entry that matches, or -1.
int FindResourceEntry(const DwModuleResources& table, LPCSTR type, LPCSTR name);

}  // namespace dw::kernel

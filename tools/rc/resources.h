// What a resource script describes, ready to be written out: the resources in script order
// with their encoded bytes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "diagnostics.h"

namespace dw::rc {

// Resource types as the kernel's table numbers them.
enum class ResourceType : uint16_t { Bitmap = 2, Icon = 3, Dialog = 5, String = 6 };

// A numeric id or a name; names are kept as written and upper-cased when written out.
struct ResourceKey {
    uint16_t id = 0;   // 0 when named
    std::string name;  // empty when numeric

    bool IsNamed() const { return id == 0; }
    std::string Describe() const;
    // Equal ids, or names equal without regard to ASCII letter case.
    bool SameAs(const ResourceKey& other) const;
};

struct Resource {
    ResourceType type;
    ResourceKey key;
    std::vector<unsigned char> data;
    std::string sourceFile;  // the picture file it came from, if any
    Location where;
};

const char* TypeName(ResourceType type);

// Upper-cases the ASCII letters of a resource name, as the kernel's lookups expect.
std::string UpperName(const std::string& name);

}  // namespace dw::rc

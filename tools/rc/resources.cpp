/*
 * Compares, prints and upper-cases resource keys; names are folded to upper case only for the
 * comparison, so messages still show them as written.
 */
#include "resources.h"

namespace dw::rc {

namespace {

char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

}  // namespace

std::string UpperName(const std::string& name) {
    std::string out = name;
    for (char& c : out) c = Upper(c);
    return out;
}

std::string ResourceKey::Describe() const { return IsNamed() ? "\"" + name + "\"" : std::to_string(id); }

bool ResourceKey::SameAs(const ResourceKey& other) const {
    // A number and a name are unequal even when they look alike: 7 and "7" can both exist for one
    // type.
    if (IsNamed() != other.IsNamed()) return false;
    return IsNamed() ? UpperName(name) == UpperName(other.name) : id == other.id;
}

const char* TypeName(ResourceType type) {
    switch (type) {
    case ResourceType::Bitmap: return "bitmap";
    case ResourceType::Icon: return "icon";
    case ResourceType::Dialog: return "dialog";
    case ResourceType::String: return "string";
    }
    return "resource";
}

}  // namespace dw::rc

/*
 * Looks resources up by a linear scan of the table in use, where the first entry matching type and
 * name wins. The table is the override when one is set, else the program's own, and is chosen anew
 * on each lookup, so an index holds only for the table it came from. FindResourceData returns a
 * view into that table's bytes, not a copy.
 */
#include "platform/kernel/resources.h"

#include <atomic>
#include <charconv>
#include <string_view>

#include "platform/kernel/ansi_chars.h"

namespace dw::kernel {

namespace {

std::atomic<const DwModuleResources*> overrideTable{nullptr};

// A numeric id from MAKEINTRESOURCE(id) or "#id"; nullopt for a name.
std::optional<uint16_t> NumericId(LPCSTR name) {
    if (IS_INTRESOURCE(name)) return static_cast<uint16_t>(reinterpret_cast<uintptr_t>(name));
    const std::string_view text(name);
    if (text.size() < 2 || text[0] != '#') return std::nullopt;
    uint16_t id = 0;
    const auto [end, error] = std::from_chars(text.data() + 1, text.data() + text.size(), id);
    // The whole text after # must be a decimal number of at most 65535: "#12" gives 12, while
    // "#12a" and "#70000" count as names.
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return id;
}

bool Matches(const DwResource& entry, LPCSTR name) {
    // A numeric request matches only entries without a name, so the id of a named entry is never
    // compared.
    if (const auto id = NumericId(name)) return entry.name == nullptr && entry.id == *id;
    return entry.name != nullptr && EqualIgnoringCase(entry.name, name);
}

}  // namespace

const DwModuleResources* ModuleResources() {
    if (const DwModuleResources* table = overrideTable.load()) return table;
    return &dwModuleResources;  // null when the program has no resources
}

void UseModuleResources(const DwModuleResources* table) { overrideTable.store(table); }

int FindResourceEntry(const DwModuleResources& table, LPCSTR type, LPCSTR name) {
    if (!type || !name) return -1;
    const auto typeId = NumericId(type);
    if (!typeId) return -1;  // the compiler emits numeric types only
    for (uint32_t i = 0; i < table.count; ++i) {
        if (table.entries[i].type == *typeId && Matches(table.entries[i], name)) return static_cast<int>(i);
    }
    return -1;
}

std::optional<std::span<const unsigned char>> FindResourceData(LPCSTR type, LPCSTR name) {
    const DwModuleResources* table = ModuleResources();
    if (!table) return std::nullopt;
    const int index = FindResourceEntry(*table, type, name);
    if (index < 0) return std::nullopt;
    const DwResource& entry = table->entries[index];
    return std::span<const unsigned char>(entry.data, entry.size);
}

}  // namespace dw::kernel

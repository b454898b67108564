// Alias selectors for memory outside the global heap (stack buffers passed in an lParam,
// static data), so that every address of the program has a 32-bit far form.
//
// An alias maps a 64 KiB window starting at the address it was made for. An address inside
// the window of an existing alias reuses that alias (the same base address always gives the
// same alias); otherwise a new alias starts at the address itself. At most kCapacity aliases
// exist at once; when the table is full, the alias used longest ago is given the new base,
// so a far address of memory that has not been touched through its alias for the last
// kCapacity new aliases may come to name other memory.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "platform/kernel/selector_table.h"

namespace dw::kernel {

class AliasTable {
public:
    static constexpr uint32_t kCapacity = 1024;

    explicit AliasTable(SelectorTable& selectors) : selectors_(selectors) {}

    // The far address of `address`, or 0 when no selector is left at all.
    uint32_t AddressOf(uintptr_t address);
    // Records a use of the alias with this descriptor index (keeps it from being recycled).
    void Touch(uint16_t index);
    uint32_t size() const { return static_cast<uint32_t>(byBase_.size()); }

private:
    uint16_t RecycleOldest();

    struct Entry {
        uint16_t index;
        uint64_t lastUse;
    };
    SelectorTable& selectors_;
    std::map<uintptr_t, Entry> byBase_;
    std::vector<uintptr_t> baseOfIndex_ = std::vector<uintptr_t>(SelectorTable::kEntries);
    uint64_t clock_ = 0;
};

}  // namespace dw::kernel

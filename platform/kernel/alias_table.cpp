/*
 * Finds or makes the alias whose window covers an address. byBase_ is ordered by window start for
 * the search, and baseOfIndex_ leads from a descriptor index back to it. Each use stamps the entry
 * from clock_, and recycling takes the lowest stamp.
 */
#include "platform/kernel/alias_table.h"

namespace dw::kernel {

uint32_t AliasTable::AddressOf(uintptr_t address) {
    // The candidate is the last window starting at or below the address. With a base of 0x10000,
    // address 0x10010 steps back to it and gets offset 0x10.
    auto it = byBase_.upper_bound(address);
    if (it != byBase_.begin()) {
        --it;
        const uintptr_t offset = address - it->first;
        if (offset < SelectorTable::kSegmentBytes) {
            it->second.lastUse = ++clock_;
            return static_cast<uint32_t>(SelectorTable::SelectorOf(it->second.index)) << 16 |
                   static_cast<uint32_t>(offset);
        }
    }
    uint16_t index = 0;
    if (byBase_.size() < kCapacity) index = selectors_.Reserve(1);
    if (index == 0) index = RecycleOldest();
    if (index == 0) return 0;
    SelectorTable::Descriptor& descriptor = selectors_.at(index);
    descriptor.base = address;
    descriptor.limit = SelectorTable::kSegmentBytes;
    descriptor.alias = true;
    byBase_[address] = Entry{index, ++clock_};
    baseOfIndex_[index] = address;
    return static_cast<uint32_t>(SelectorTable::SelectorOf(index)) << 16;
}

void AliasTable::Touch(uint16_t index) {
    auto it = byBase_.find(baseOfIndex_[index]);
    // The index is compared because the recorded base may by now belong to another alias.
    if (it != byBase_.end() && it->second.index == index) it->second.lastUse = ++clock_;
}

uint16_t AliasTable::RecycleOldest() {
    if (byBase_.empty()) return 0;
    auto oldest = byBase_.begin();
    for (auto it = byBase_.begin(); it != byBase_.end(); ++it) {
        if (it->second.lastUse < oldest->second.lastUse) oldest = it;
    }
    const uint16_t index = oldest->second.index;
    byBase_.erase(oldest);
    return index;
}

}  // namespace dw::kernel

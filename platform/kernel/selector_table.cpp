/*
 * Hands out runs of consecutive descriptor indexes and finds descriptors by selector. A new run
 * has base and limit zero, to be filled in through at(), and each entry records the run's first
 * index as its owner.
 */
#include "platform/kernel/selector_table.h"

namespace dw::kernel {

SelectorTable::SelectorTable() : descriptors_(kEntries) {}

uint16_t SelectorTable::Reserve(uint32_t count) {
    if (count == 0 || count > freeCount_) return 0;
    // Two rounds over the table at most: from next_ to the end, then from the start.
    uint32_t start = next_;
    for (uint32_t scanned = 0; scanned < 2 * kEntries;) {
        // A run never wraps: with start 8190 and count 4 the sum passes 8192, so the two tail
        // entries count as scanned and the search resumes at 1.
        if (start + count > kEntries) {
            scanned += kEntries - start;
            start = 1;
            continue;
        }
        uint32_t run = 0;
        while (run < count && !descriptors_[start + run].used) ++run;
        if (run == count) {
            for (uint32_t i = 0; i < count; ++i) {
                descriptors_[start + i] = Descriptor{true, 0, 0, static_cast<uint16_t>(start), false};
            }
            freeCount_ -= count;
            next_ = start + count < kEntries ? start + count : 1;
            return static_cast<uint16_t>(start);
        }
        scanned += run + 1;
        // The entry at start + run is in use, so the next candidate begins just after it.
        start += run + 1;
        if (start >= kEntries) start = 1;
    }
    return 0;
}

void SelectorTable::Release(uint16_t first, uint32_t count) {
    for (uint32_t i = 0; i < count && first + i < kEntries; ++i) {
        // Counting only used entries keeps freeCount_ right when an index is released twice.
        if (descriptors_[first + i].used) {
            descriptors_[first + i] = Descriptor{};
            ++freeCount_;
        }
    }
}

const SelectorTable::Descriptor* SelectorTable::Find(uint16_t selector) const {
    const uint16_t index = IndexOf(selector);
    if (index == 0 || !descriptors_[index].used) return nullptr;
    return &descriptors_[index];
}

}  // namespace dw::kernel

// The descriptor table behind every selector the kernel hands out.
//
// A selector has the form index * 8 + 7, as a protected-mode selector of the local descriptor
// table with ring 3 privilege would; index 0 is never used, so selector 0 stays the null
// selector. A descriptor maps a selector onto a native base address and a limit (bytes that
// may be addressed from the base, at most 64 KiB).
#pragma once

#include <cstdint>
#include <vector>

namespace dw::kernel {

class SelectorTable {
public:
    static constexpr uint32_t kEntries = 8192;
    static constexpr uint32_t kSegmentBytes = 0x10000;
    // The distance between consecutive selectors of a block larger than 64 KiB.
    static constexpr uint16_t kSelectorIncrement = 8;

    struct Descriptor {
        bool used = false;
        uintptr_t base = 0;
        uint32_t limit = 0;
        uint16_t owner = 0;  // the first index of the run this descriptor belongs to
        bool alias = false;  // an alias of memory outside the global heap
    };

    SelectorTable();

    static constexpr uint16_t SelectorOf(uint16_t index) { return static_cast<uint16_t>(index << 3 | 7); }
    // The index of a well-formed selector, or 0.
    static constexpr uint16_t IndexOf(uint16_t selector) {
        return (selector & 7) == 7 ? static_cast<uint16_t>(selector >> 3) : 0;
    }

    // Reserves `count` consecutive free indexes and returns the first, or 0 when there is no
    // such run. The search starts after the run handed out last, so that a released selector
    // is reused as late as possible and a stale far address finds nothing for a while.
    uint16_t Reserve(uint32_t count);
    void Release(uint16_t first, uint32_t count);

    Descriptor& at(uint16_t index) { return descriptors_[index]; }
    // The descriptor of a selector in use, or null.
    const Descriptor* Find(uint16_t selector) const;
    uint32_t freeCount() const { return freeCount_; }

private:
    std::vector<Descriptor> descriptors_;
    uint32_t next_ = 1;
    uint32_t freeCount_ = kEntries - 1;
};

}  // namespace dw::kernel

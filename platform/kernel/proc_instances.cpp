/*
 * Hands out 16:16 far addresses that stand for native procedure pointers, and turns them back into
 * those pointers. An address is a selector of a global heap block plus a slot offset; the pointer
 * itself lies in the slots vector kept under that selector, not in the block. Place serves both
 * freeable instances and permanent entries, which live in separate segments so that Free can tell
 * them apart.
 */
#include "platform/kernel/internal/proc_instances.h"

#include "platform/kernel/internal/global_heap.h"
#include "win16/kernel.h"

namespace dw::kernel {

ProcInstanceTable& ProcInstanceTable::Instance() {
    // Never destroyed: the IPX receiving thread may resolve instances while the process exits.
    static ProcInstanceTable& table = *new ProcInstanceTable;
    return table;
}

FARPROC ProcInstanceTable::Place(PROC proc, bool thunks) {
    if (!proc) return 0;
    std::lock_guard lock(mutex_);
    for (auto& [selector, segment] : segments_) {
        if (segment.thunks != thunks || segment.used == kSlotsPerSegment) continue;
        // A segment that is not full has a null slot, so this search finds one; slots emptied by
        // Free are reused this way.
        for (uint32_t slot = 0; slot < kSlotsPerSegment; ++slot) {
            if (segment.slots[slot]) continue;
            segment.slots[slot] = proc;
            ++segment.used;
            return MAKELP(selector, slot * kSlotBytes);
        }
    }
    GlobalHeap& heap = GlobalHeap::Instance();
    // The block is allocated for its selector and offset range; nothing here writes to it.
    const HGLOBAL block = heap.Allocate(GMEM_FIXED | GMEM_ZEROINIT, kSlotsPerSegment * kSlotBytes, BlockOwner::Kernel);
    if (!block) return 0;
    const uint16_t selector = heap.SelectorOf(block);
    Segment& segment = segments_[selector];
    segment.thunks = thunks;
    segment.slots.assign(kSlotsPerSegment, nullptr);
    segment.slots[0] = proc;
    segment.used = 1;
    // Slot 0 gives offset 0; slot 3 of the same segment would give 3 * kSlotBytes.
    return MAKELP(selector, 0);
}

FARPROC ProcInstanceTable::Make(PROC proc) { return Place(proc, true); }

FARPROC ProcInstanceTable::AddEntry(PROC proc) { return Place(proc, false); }

void ProcInstanceTable::Free(FARPROC instance) {
    std::lock_guard lock(mutex_);
    auto it = segments_.find(SELECTOROF(instance));
    // Unknown selectors and entries made by AddEntry are ignored, so an entry's address stays
    // valid for good.
    if (it == segments_.end() || !it->second.thunks) return;
    const uint32_t offset = OFFSETOF(instance);
    // Only the exact start of a slot counts, not an address inside one or past the last.
    if (offset % kSlotBytes != 0 || offset / kSlotBytes >= kSlotsPerSegment) return;
    PROC& slot = it->second.slots[offset / kSlotBytes];
    if (!slot) return;
    slot = nullptr;
    // A segment whose count falls to 0 stays in the map with its block, ready for the next Place.
    --it->second.used;
}

PROC ProcInstanceTable::Resolve(FARPROC address) {
    std::lock_guard lock(mutex_);
    auto it = segments_.find(SELECTOROF(address));
    if (it == segments_.end()) return nullptr;
    const uint32_t offset = OFFSETOF(address);
    if (offset % kSlotBytes != 0 || offset / kSlotBytes >= kSlotsPerSegment) return nullptr;
    // A freed or never used slot holds nullptr, so its address resolves to nullptr.
    return it->second.slots[offset / kSlotBytes];
}

}  // namespace dw::kernel

using dw::kernel::ProcInstanceTable;

FARPROC MakeProcInstance(PROC proc, HINSTANCE /*hInstance*/) { return ProcInstanceTable::Instance().Make(proc); }
void FreeProcInstance(FARPROC proc) { ProcInstanceTable::Instance().Free(proc); }
PROC FarProcPointer(FARPROC proc) { return ProcInstanceTable::Instance().Resolve(proc); }

/*
 * Hands out 16-bit handles for heap memory and translates between native pointers and
 * selector:offset addresses. Allocate enters a block in two maps, blocks_ for lookups by handle
 * and blocksByAddress_ for lookups by pointer, and Free must undo both together with the
 * descriptors. The calls that take a handle go through FindLocked, whose result may be used only
 * while mutex_ is held.
 */
#include "platform/kernel/internal/global_heap.h"

#include <cstring>

#include "win16/kernel.h"

namespace dw::kernel {

namespace {

constexpr uint32_t kLockCountMask = 0xFF;

// Rounds up: 65536 bytes need one tile, 65537 need two. The sum cannot overflow because Allocate
// refuses sizes above kMaxBlockBytes.
uint32_t TilesFor(DWORD bytes) { return (bytes + SelectorTable::kSegmentBytes - 1) / SelectorTable::kSegmentBytes; }

DWORD MakeFar(uint16_t selector, uint32_t offset) { return static_cast<DWORD>(selector) << 16 | (offset & 0xFFFF); }

}  // namespace

GlobalHeap& GlobalHeap::Instance() {
    // Never destroyed: other threads and other stand-ins' static objects may still use it
    // while the process exits.
    static GlobalHeap& heap = *new GlobalHeap;
    return heap;
}

// A negative failAfter_ means no limit. A value of 2 lets two program allocations pass and refuses
// the later ones until it is set again; kernel blocks neither use up permits nor are refused.
bool GlobalHeap::TakeAllocationPermit(BlockOwner owner) {
    if (owner != BlockOwner::Program || failAfter_ < 0) return true;
    if (failAfter_ == 0) return false;
    --failAfter_;
    return true;
}

HGLOBAL GlobalHeap::Allocate(UINT flags, DWORD bytes, BlockOwner owner) {
    if (bytes == 0 || bytes > kMaxBlockBytes) return 0;
    // Obtained and filled before the mutex is taken, so other threads do not wait for the fill. On
    // the early returns below, the unique_ptr releases it.
    auto memory = std::make_unique_for_overwrite<unsigned char[]>(bytes);
    std::memset(memory.get(), (flags & GMEM_ZEROINIT) ? 0 : kUninitializedFill, bytes);

    std::lock_guard lock(mutex_);
    if (!TakeAllocationPermit(owner)) return 0;
    const uint32_t tiles = TilesFor(bytes);
    const uint16_t first = selectors_.Reserve(tiles);
    if (first == 0) return 0;
    const auto base = reinterpret_cast<uintptr_t>(memory.get());
    for (uint32_t t = 0; t < tiles; ++t) {
        SelectorTable::Descriptor& descriptor = selectors_.at(static_cast<uint16_t>(first + t));
        descriptor.base = base + t * SelectorTable::kSegmentBytes;
        const DWORD remaining = bytes - t * SelectorTable::kSegmentBytes;
        // Only the last tile can be short: 100000 bytes give limits of 65536 and 34464. FarPointer
        // relies on this to refuse offsets past the end.
        descriptor.limit = remaining < SelectorTable::kSegmentBytes ? remaining : SelectorTable::kSegmentBytes;
    }
    blocksByAddress_[base] = first;
    Block& block = blocks_[first];
    block.memory = std::move(memory);
    block.size = bytes;
    block.flags = flags;
    block.tiles = tiles;
    block.owner = owner;
    if (owner == BlockOwner::Program) ++programBlocks_;
    const uint16_t selector = SelectorTable::SelectorOf(first);
    return (flags & GMEM_MOVEABLE) ? static_cast<HGLOBAL>(selector - 1) : selector;
}

// The bits above the low three are the descriptor index: 46 and 47 both name index 5, as handle
// and as selector. The selector of a later tile is not found, since blocks_ is keyed by the first
// index alone. `index` is written only on success.
GlobalHeap::Block* GlobalHeap::FindLocked(HGLOBAL handle, uint16_t* index) {
    const uint16_t low = handle & 7;
    if (low != 6 && low != 7) return nullptr;
    const uint16_t first = static_cast<uint16_t>(handle >> 3);
    auto it = blocks_.find(first);
    if (it == blocks_.end()) return nullptr;
    // The handle form (low bits 6) only names a moveable block; the selector names either.
    if (low == 6 && !(it->second.flags & GMEM_MOVEABLE)) return nullptr;
    if (index) *index = first;
    return &it->second;
}

HGLOBAL GlobalHeap::Free(HGLOBAL handle) {
    std::unique_ptr<unsigned char[]> memory;  // released after the lock is dropped
    std::lock_guard lock(mutex_);
    uint16_t first = 0;
    Block* block = FindLocked(handle, &first);
    // An unknown handle comes back unchanged, which tells the caller that nothing was freed. Lock
    // counts are not consulted, so a locked block is freed too.
    if (!block) return handle;
    // Moved out first because its address is still needed as the key in blocksByAddress_; blocks_
    // is erased last because `block` points into it.
    memory = std::move(block->memory);
    selectors_.Release(first, block->tiles);
    blocksByAddress_.erase(reinterpret_cast<uintptr_t>(memory.get()));
    if (block->owner == BlockOwner::Program) --programBlocks_;
    blocks_.erase(first);
    return 0;
}

void* GlobalHeap::Lock(HGLOBAL handle) {
    std::lock_guard lock(mutex_);
    Block* block = FindLocked(handle);
    if (!block) return nullptr;
    ++block->lockCount;
    return block->memory.get();
}

// FALSE means either that no lock is left or that the handle is bad. Surplus unlocks leave the
// count at 0 instead of wrapping it.
BOOL GlobalHeap::Unlock(HGLOBAL handle) {
    std::lock_guard lock(mutex_);
    Block* block = FindLocked(handle);
    if (!block) return FALSE;
    if (block->lockCount > 0) --block->lockCount;
    return block->lockCount != 0;
}

DWORD GlobalHeap::Size(HGLOBAL handle) {
    std::lock_guard lock(mutex_);
    Block* block = FindLocked(handle);
    return block ? block->size : 0;
}

DWORD GlobalHeap::HandleOfSelector(UINT selector) {
    std::lock_guard lock(mutex_);
    const SelectorTable::Descriptor* descriptor = selectors_.Find(static_cast<uint16_t>(selector));
    if (!descriptor || descriptor->alias) return 0;
    // The descriptor's owner index leads from a tile to its block. The result holds the block's
    // selector in the high word and its handle in the low word: 0x002F002E for a moveable block at
    // index 5.
    auto it = blocks_.find(descriptor->owner);
    if (it == blocks_.end()) return 0;
    const uint16_t blockSelector = SelectorTable::SelectorOf(descriptor->owner);
    const uint16_t handle = (it->second.flags & GMEM_MOVEABLE) ? blockSelector - 1 : blockSelector;
    return MakeFar(blockSelector, handle);
}

UINT GlobalHeap::PageLock(HGLOBAL handle) {
    std::lock_guard lock(mutex_);
    Block* block = FindLocked(handle);
    if (!block) return 0;
    // Counted apart from lockCount, so page locks do not show in Flags or Unlock. The new count is
    // returned, making 0 the sign of a bad handle.
    ++block->pageLockCount;
    return static_cast<UINT>(block->pageLockCount);
}

UINT GlobalHeap::PageUnlock(HGLOBAL handle) {
    std::lock_guard lock(mutex_);
    Block* block = FindLocked(handle);
    if (!block) return 0;
    if (block->pageLockCount > 0) --block->pageLockCount;
    return static_cast<UINT>(block->pageLockCount);
}

UINT GlobalHeap::Flags(HGLOBAL handle) {
    std::lock_guard lock(mutex_);
    Block* block = FindLocked(handle);
    if (!block) return 0;
    // Capped at 255 so that a large count cannot spill into the flag bits: 300 locks read as 255.
    const uint32_t count = block->lockCount < kLockCountMask ? block->lockCount : kLockCountMask;
    return static_cast<UINT>(count | (block->flags & GMEM_DISCARDABLE));
}

uint16_t GlobalHeap::SelectorOf(HGLOBAL handle) {
    std::lock_guard lock(mutex_);
    uint16_t first = 0;
    return FindLocked(handle, &first) ? SelectorTable::SelectorOf(first) : 0;
}

DWORD GlobalHeap::FarAddress(const void* p) {
    if (!p) return 0;
    const auto address = reinterpret_cast<uintptr_t>(p);
    std::lock_guard lock(mutex_);
    // upper_bound gives the first block that starts above the address, so only the one before it
    // can contain the address; the size test then rules out gaps between blocks.
    auto it = blocksByAddress_.upper_bound(address);
    if (it != blocksByAddress_.begin()) {
        --it;
        const uintptr_t offset = address - it->first;
        const Block& block = blocks_.at(it->second);
        if (offset < block.size) {
            // Offset 70000 lies in tile 1 at offset 4464.
            const auto tile = static_cast<uint16_t>(offset / SelectorTable::kSegmentBytes);
            return MakeFar(SelectorTable::SelectorOf(static_cast<uint16_t>(it->second + tile)),
                           static_cast<uint32_t>(offset % SelectorTable::kSegmentBytes));
        }
    }
    return aliases_.AddressOf(address);
}

void* GlobalHeap::FarPointer(DWORD farAddress) {
    const auto selector = static_cast<uint16_t>(farAddress >> 16);
    const uint32_t offset = farAddress & 0xFFFF;
    std::lock_guard lock(mutex_);
    const SelectorTable::Descriptor* descriptor = selectors_.Find(selector);
    // The limit is exclusive: with a limit of 34464 the last valid offset is 34463.
    if (!descriptor || offset >= descriptor->limit) return nullptr;
    if (descriptor->alias) aliases_.Touch(SelectorTable::IndexOf(selector));
    return reinterpret_cast<void*>(descriptor->base + offset);
}

void GlobalHeap::FailAllocationsAfter(int successes) {
    std::lock_guard lock(mutex_);
    failAfter_ = successes < 0 ? -1 : successes;
}

size_t GlobalHeap::LiveProgramBlocks() {
    std::lock_guard lock(mutex_);
    return programBlocks_;
}

}  // namespace dw::kernel

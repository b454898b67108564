// The global heap: blocks of memory named by 16-bit handles and reachable through selectors.
//
// Every block gets one selector per 64 KiB (consecutive selectors, 8 apart, for a block that
// is larger, as tiled selectors of a huge block are), so that any byte of it has a 32-bit
// selector:offset far address. A fixed block's handle is its selector; a moveable block's
// handle is its selector less one. Blocks never move, so a locked pointer stays valid until
// the block is freed. Memory outside the heap gets alias selectors (alias_table.h).
//
// Everything here is guarded by one mutex: the IPX receiving thread resolves far addresses
// while the main thread allocates and frees.
#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "platform/kernel/alias_table.h"
#include "platform/kernel/selector_table.h"
#include "win16/types.h"

namespace dw::kernel {

// Blocks of the program count as live blocks and can be made to fail by a test; the kernel's
// own segments (procedure instances, module and instance data) do neither.
enum class BlockOwner : uint8_t { Program, Kernel };

class GlobalHeap {
public:
    // The largest block, as in 386 enhanced mode: 16 MiB less 64 KiB.
    static constexpr DWORD kMaxBlockBytes = 0xFF0000;
    // Fill of the bytes of a block allocated without GMEM_ZEROINIT, whose contents a
    // program must not rely on.
    static constexpr unsigned char kUninitializedFill = 0xA5;

    static GlobalHeap& Instance();

    HGLOBAL Allocate(UINT flags, DWORD bytes, BlockOwner owner = BlockOwner::Program);
    HGLOBAL Free(HGLOBAL handle);
    void* Lock(HGLOBAL handle);
    BOOL Unlock(HGLOBAL handle);
    DWORD Size(HGLOBAL handle);
    DWORD HandleOfSelector(UINT selector);
    UINT PageLock(HGLOBAL handle);
    UINT PageUnlock(HGLOBAL handle);
    UINT Flags(HGLOBAL handle);
    // The (first) selector of a block, 0 for a bad handle.
    uint16_t SelectorOf(HGLOBAL handle);

    DWORD FarAddress(const void* p);
    void* FarPointer(DWORD farAddress);

    void FailAllocationsAfter(int successes);
    size_t LiveProgramBlocks();

private:
    struct Block {
        std::unique_ptr<unsigned char[]> memory;
        DWORD size = 0;
        UINT flags = 0;
        uint32_t tiles = 0;
        uint32_t lockCount = 0;
        uint32_t pageLockCount = 0;
        BlockOwner owner = BlockOwner::Program;
    };

    // Both need mutex_ held.
    Block* FindLocked(HGLOBAL handle, uint16_t* index = nullptr);
    bool TakeAllocationPermit(BlockOwner owner);

    std::mutex mutex_;
    SelectorTable selectors_;
    AliasTable aliases_{selectors_};
    std::unordered_map<uint16_t, Block> blocks_;     // by the block's first descriptor index
    std::map<uintptr_t, uint16_t> blocksByAddress_;  // base address -> first index
    int failAfter_ = -1;
    size_t programBlocks_ = 0;
};

}  // namespace dw::kernel

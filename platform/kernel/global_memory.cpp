// The global-memory calls of KERNEL and their test hooks, over the one GlobalHeap.
#include "dwtest.h"
#include "platform/kernel/internal/global_heap.h"
#include "win16/kernel.h"

using dw::kernel::GlobalHeap;

// Passes no owner, so these blocks belong to the program: they count in LiveGlobalBlocks and obey
// FailGlobalAllocAfter.
HGLOBAL GlobalAlloc(UINT flags, DWORD bytes) { return GlobalHeap::Instance().Allocate(flags, bytes); }
HGLOBAL GlobalFree(HGLOBAL h) { return GlobalHeap::Instance().Free(h); }
void* GlobalLock(HGLOBAL h) { return GlobalHeap::Instance().Lock(h); }
BOOL GlobalUnlock(HGLOBAL h) { return GlobalHeap::Instance().Unlock(h); }
DWORD GlobalSize(HGLOBAL h) { return GlobalHeap::Instance().Size(h); }
DWORD GlobalHandle(UINT selector) { return GlobalHeap::Instance().HandleOfSelector(selector); }
UINT GlobalPageLock(HGLOBAL h) { return GlobalHeap::Instance().PageLock(h); }
UINT GlobalPageUnlock(HGLOBAL h) { return GlobalHeap::Instance().PageUnlock(h); }
UINT GlobalFlags(HGLOBAL h) { return GlobalHeap::Instance().Flags(h); }

// A pointer outside the heap's blocks is handed to the alias table, so the result need not name a
// global block.
DWORD FarAddress(const void* p) { return GlobalHeap::Instance().FarAddress(p); }
void* FarPointer(DWORD farAddress) { return GlobalHeap::Instance().FarPointer(farAddress); }

namespace dwtest {

// 0 makes the very next program allocation fail, and a negative number lifts the limit. The
// setting stays in the process-wide heap, so a test has to lift it before others allocate.
void FailGlobalAllocAfter(int successes) { GlobalHeap::Instance().FailAllocationsAfter(successes); }
size_t LiveGlobalBlocks() { return GlobalHeap::Instance().LiveProgramBlocks(); }

}  // namespace dwtest

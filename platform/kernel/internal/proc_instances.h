// Procedure instances and exported entry points as 32-bit far code addresses.
//
// Instances live in thunk segments, real global blocks owned by the kernel, one 8-byte slot
// each, so that a FARPROC is selector:offset of its slot and the segment that holds it can
// be page-locked like any other (GlobalPageLock(SELECTOROF(proc))). Module entry points
// (GetProcAddress) live in entry segments of their own and are never freed. Resolving runs
// on any thread.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <vector>

#include "win16/types.h"

namespace dw::kernel {

class ProcInstanceTable {
public:
    static constexpr uint32_t kSlotBytes = 8;
    static constexpr uint32_t kSlotsPerSegment = 512;

    static ProcInstanceTable& Instance();

    // A new instance of `proc` (every call makes its own); 0 when proc is null or no segment
    // can be had.
    FARPROC Make(PROC proc);
    // Frees an instance made by Make; entry points and unknown addresses are left alone.
    void Free(FARPROC instance);
    // A permanent entry point for `proc`.
    FARPROC AddEntry(PROC proc);
    // The native procedure behind an instance or entry, null when there is none.
    PROC Resolve(FARPROC address);

private:
    struct Segment {
        bool thunks = true;
        std::vector<PROC> slots;
        uint32_t used = 0;
    };
    FARPROC Place(PROC proc, bool thunks);

    std::mutex mutex_;
    std::map<uint16_t, Segment> segments_;  // by selector
};

}  // namespace dw::kernel

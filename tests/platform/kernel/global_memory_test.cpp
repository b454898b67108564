/*
 * Checks global memory blocks and the 32-bit far addresses that stand for real pointers.
 * GlobalAlloc gives a handle, GlobalLock its pointer, FarAddress turns a pointer into selector and
 * offset, and FarPointer turns that back. Memory outside the heap gets an alias selector from a
 * table of limited size. Selectors and the failure setting are shared by the whole process, so the
 * tests free their blocks, compare counts with a starting value and switch failures off again.
 */
#include <atomic>
#include <cstring>
#include <set>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "dwtest.h"
#include "platform/kernel/alias_table.h"
#include "win16/kernel.h"

namespace {

TEST(GlobalMemory, MoveableBlockCountsLocksAndNamesItsSelector) {
    const HGLOBAL h = GlobalAlloc(GHND, 100);
    ASSERT_NE(h, 0);
    EXPECT_EQ(GlobalSize(h), 100u);
    // The low byte of the flags is the lock count: 0 here, 2 after the two locks below.
    EXPECT_EQ(GlobalFlags(h) & 0xFF, 0u);

    auto* p = static_cast<unsigned char*>(GlobalLock(h));
    ASSERT_NE(p, nullptr);
    for (int i = 0; i < 100; ++i) ASSERT_EQ(p[i], 0) << "GMEM_ZEROINIT";
    EXPECT_EQ(GlobalLock(h), p) << "a block never moves";
    EXPECT_EQ(GlobalFlags(h) & 0xFF, 2u);

    const DWORD far = FarAddress(p + 42);
    EXPECT_EQ(OFFSETOF(far), 42);
    const WORD selector = SELECTOROF(far);
    EXPECT_NE(selector, h) << "a moveable block's handle is not its selector";
    // GlobalHandle returns two values in one: the handle in the low word and the selector in the
    // high word.
    EXPECT_EQ(LOWORD(GlobalHandle(selector)), h);
    EXPECT_EQ(HIWORD(GlobalHandle(selector)), selector);
    EXPECT_EQ(FarPointer(far), p + 42);

    // Two locks were taken, so the first unlock leaves one and returns true, and the second
    // reaches zero and returns false.
    EXPECT_TRUE(GlobalUnlock(h)) << "still locked once";
    EXPECT_FALSE(GlobalUnlock(h));
    // GlobalFree returns 0 on success and the handle itself on failure, as the second call below
    // shows.
    EXPECT_EQ(GlobalFree(h), 0);
    EXPECT_EQ(GlobalLock(h), nullptr);
    EXPECT_EQ(GlobalFree(h), h) << "a second free fails";
    EXPECT_EQ(FarPointer(far), nullptr) << "the selector of a freed block resolves to nothing";
}

TEST(GlobalMemory, FixedBlockIsItsOwnSelectorAndPageLocks) {
    const HGLOBAL h = GlobalAlloc(GPTR, 66);
    ASSERT_NE(h, 0);
    void* p = GlobalLock(h);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(SELECTOROF(FarAddress(p)), h);
    EXPECT_EQ(LOWORD(GlobalHandle(h)), h);
    // Page locks have a count of their own, and each call returns the new count: 1, 2, then back
    // to 1 and 0.
    EXPECT_EQ(GlobalPageLock(h), 1u);
    EXPECT_EQ(GlobalPageLock(h), 2u);
    EXPECT_EQ(GlobalPageUnlock(h), 1u);
    EXPECT_EQ(GlobalPageUnlock(h), 0u);
    EXPECT_EQ(GlobalPageLock(0), 0u);
    GlobalUnlock(h);
    EXPECT_EQ(GlobalFree(h), 0);
}

TEST(GlobalMemory, BadHandlesAndSizesFail) {
    EXPECT_EQ(GlobalLock(0), nullptr);
    EXPECT_EQ(GlobalSize(0x1234), 0u);
    EXPECT_EQ(GlobalAlloc(GMEM_FIXED, 0), 0);
    EXPECT_EQ(GlobalAlloc(GMEM_FIXED, 0x1000000), 0);
    EXPECT_EQ(FarPointer(0), nullptr);
    EXPECT_EQ(FarAddress(nullptr), 0u);
    EXPECT_EQ(FarPointer(MAKELP(0x7FF6, 0)), nullptr) << "not a selector";

    // The handle form of a fixed block does not exist.
    const HGLOBAL fixed = GlobalAlloc(GMEM_FIXED, 10);
    EXPECT_EQ(GlobalLock(fixed - 1), nullptr);
    GlobalFree(fixed);
}

TEST(GlobalMemory, BlocksOverSixtyFourKiBUseConsecutiveSelectors) {
    // Three full 64 KiB tiles and one of 100 bytes, so the block spans four selectors: h, h + 8, h
    // + 16 and h + 24.
    constexpr DWORD kBytes = 3 * 0x10000 + 100;
    const HGLOBAL h = GlobalAlloc(GMEM_FIXED, kBytes);
    ASSERT_NE(h, 0);
    auto* p = static_cast<unsigned char*>(GlobalLock(h));
    // The offsets lie on both sides of a tile border and at the last byte. For 0x2ABCD the tile is
    // 2, which gives selector h + 16 and offset 0xABCD.
    for (DWORD offset : {0u, 0xFFFFu, 0x10000u, 0x2ABCDu, kBytes - 1}) {
        const DWORD far = FarAddress(p + offset);
        EXPECT_EQ(SELECTOROF(far), h + 8 * (offset >> 16)) << offset;
        EXPECT_EQ(OFFSETOF(far), offset & 0xFFFF) << offset;
        EXPECT_EQ(FarPointer(far), p + offset) << offset;
        EXPECT_EQ(LOWORD(GlobalHandle(SELECTOROF(far))), h);
    }
    // The last tile holds offsets 0 to 99, so 100 is the first one outside it.
    EXPECT_EQ(FarPointer(MAKELP(h + 24, 100)), nullptr) << "past the end of the last tile";
    GlobalFree(h);
}

TEST(GlobalMemory, AliasSelectorsForMemoryOutsideTheHeap) {
    char stackBuffer[100] = {};
    static char staticBuffer[100];
    const DWORD a = FarAddress(stackBuffer);
    ASSERT_NE(a, 0u);
    EXPECT_EQ(FarPointer(a), stackBuffer);
    EXPECT_EQ(FarAddress(stackBuffer), a) << "the same base gives the same alias";
    // Adding to the whole far address moves only its offset, as long as the sum does not carry
    // into the selector word.
    EXPECT_EQ(FarAddress(stackBuffer + 10), a + 10) << "an address in the alias' window reuses it";
    EXPECT_EQ(FarPointer(a + 99), stackBuffer + 99);

    const DWORD s = FarAddress(staticBuffer);
    EXPECT_EQ(FarPointer(s), staticBuffer);
    EXPECT_EQ(GlobalHandle(SELECTOROF(s)), 0u) << "an alias is no global block";
}

TEST(GlobalMemory, AliasTableIsBoundedAndRecyclesTheLeastRecentlyUsed) {
    // These addresses are made up and never read through; they are only turned into far addresses
    // and back.
    constexpr uintptr_t kBase = uintptr_t{0x7e0000000000};
    // At 1 MiB apart, no two addresses can fall in one 64 KiB window, so each needs an alias of
    // its own.
    constexpr uintptr_t kStride = 0x100000;
    auto fake = [](uintptr_t i) { return reinterpret_cast<const void*>(kBase + i * kStride); };

    const DWORD first = FarAddress(fake(0));
    const DWORD kept = FarAddress(fake(1));
    std::set<WORD> selectors;
    // Runs past the capacity, so that the table has to give up old aliases.
    for (uintptr_t i = 2; i < dw::kernel::AliasTable::kCapacity + 200; ++i) {
        if (i % 64 == 0) {
            // The lookup itself counts as a use. Without it, kept would be nearly as old as first
            // and be recycled too.
            ASSERT_EQ(FarPointer(kept), fake(1)) << "touched aliases stay";
        }
        const DWORD far = FarAddress(fake(i));
        ASSERT_NE(far, 0u);
        ASSERT_EQ(FarPointer(far), fake(i));
        selectors.insert(SELECTOROF(far));
    }
    // The set keeps distinct selectors, so more new addresses than the capacity must have shared
    // some of them.
    EXPECT_LE(selectors.size(), dw::kernel::AliasTable::kCapacity);
    EXPECT_NE(FarPointer(first), fake(0)) << "the oldest alias was given to other memory";
    EXPECT_EQ(FarPointer(kept), fake(1));

    // Global blocks still get selectors.
    const HGLOBAL h = GlobalAlloc(GMEM_FIXED, 16);
    EXPECT_NE(h, 0);
    GlobalFree(h);
}

TEST(GlobalMemory, FailureInjectionAndLiveBlockCount) {
    // Only the difference from this count is checked, so blocks that live elsewhere in the process
    // do not matter.
    const size_t before = dwtest::LiveGlobalBlocks();
    // Lets two more allocations through: a and b succeed, c and d fail.
    dwtest::FailGlobalAllocAfter(2);
    const HGLOBAL a = GlobalAlloc(GPTR, 8);
    const HGLOBAL b = GlobalAlloc(GHND, 8);
    const HGLOBAL c = GlobalAlloc(GPTR, 8);
    const HGLOBAL d = GlobalAlloc(GPTR, 8);
    // A negative count turns the failures off, so e succeeds and three blocks are live.
    dwtest::FailGlobalAllocAfter(-1);
    const HGLOBAL e = GlobalAlloc(GPTR, 8);
    EXPECT_NE(a, 0);
    EXPECT_NE(b, 0);
    EXPECT_EQ(c, 0);
    EXPECT_EQ(d, 0) << "allocations keep failing until the test turns failures off";
    EXPECT_NE(e, 0);
    EXPECT_EQ(dwtest::LiveGlobalBlocks(), before + 3);
    for (HGLOBAL h : {a, b, e}) GlobalFree(h);
    EXPECT_EQ(dwtest::LiveGlobalBlocks(), before);
}

TEST(GlobalMemory, FreedSelectorsAreNotReusedAtOnce) {
    const HGLOBAL h = GlobalAlloc(GMEM_FIXED, 8);
    const DWORD stale = FarAddress(GlobalLock(h));
    GlobalFree(h);
    std::vector<HGLOBAL> blocks;
    // Many allocations follow the free, because a selector handed out again at once would make the
    // stale address resolve to a new block.
    for (int i = 0; i < 100; ++i) blocks.push_back(GlobalAlloc(GMEM_FIXED, 8));
    EXPECT_EQ(FarPointer(stale), nullptr);
    for (HGLOBAL b : blocks) GlobalFree(b);
}

// The IPX receiving thread resolves far addresses of ECBs and buffers while the main thread
// allocates, frees and makes aliases.
TEST(GlobalMemory, ResolvingOnAnotherThreadWhileAllocating) {
    constexpr int kStable = 32;
    std::vector<HGLOBAL> stable;
    std::vector<DWORD> addresses;
    std::vector<void*> pointers;
    for (int i = 0; i < kStable; ++i) {
        stable.push_back(GlobalAlloc(GPTR, 158));
        pointers.push_back(GlobalLock(stable.back()));
        // The address points 30 bytes into the block, so the reader checks the offset as well as
        // the selector.
        addresses.push_back(FarAddress(static_cast<char*>(pointers.back()) + 30));
    }
    std::atomic<bool> stop{false};
    // The reader only counts mismatches; the main thread checks the total once the reader has
    // ended.
    std::atomic<int> mismatches{0};
    std::atomic<long> resolved{0};
    std::thread reader([&] {
        while (!stop.load()) {
            for (int i = 0; i < kStable; ++i) {
                if (FarPointer(addresses[i]) != static_cast<char*>(pointers[i]) + 30) ++mismatches;
                ++resolved;
            }
        }
    });
    for (int round = 0; round < 3000; ++round) {
        // Alternates fixed and moveable blocks of 66 to 265 bytes, so both kinds of handle change
        // while the reader resolves.
        const HGLOBAL h = GlobalAlloc(round % 2 ? GHND : GPTR, 66 + round % 200);
        ASSERT_NE(h, 0);
        char local[32];
        ASSERT_EQ(FarPointer(FarAddress(local)), local);
        ASSERT_EQ(FarPointer(FarAddress(GlobalLock(h))), GlobalLock(h));
        GlobalFree(h);
    }
    while (resolved.load() < 10000) std::this_thread::yield();
    stop = true;
    // The stable blocks may be freed only after the reader has ended; before that, freed selectors
    // would count as mismatches.
    reader.join();
    EXPECT_EQ(mismatches.load(), 0);
    for (HGLOBAL h : stable) GlobalFree(h);
}

}  // namespace

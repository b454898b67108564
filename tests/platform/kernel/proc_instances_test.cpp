/*
 * Checks that a procedure wrapped by MakeProcInstance comes back from FarProcPointer until
 * FreeProcInstance releases it, and that the segments behind instances stay out of the program's
 * own block count. One case resolves an instance on a second thread while the main thread makes
 * and frees others. The last case switches the pen module on and off through dwtest and reaches
 * its exported entry by the same FarProcPointer lookup.
 */
#include <atomic>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "dwtest.h"
#include "platform/kernel/pen_windows.h"
#include "win16/extensions.h"
#include "win16/kernel.h"

namespace {

// Shows that a call through a resolved pointer really reached CountingProc. It keeps its value
// between calls, so a test sets it to 0 before expecting 1.
int calls = 0;
LRESULT CountingProc(HWND, UINT, WPARAM, LPARAM) { return ++calls; }
BOOL OtherProc(HWND, UINT, WPARAM, LPARAM) { return TRUE; }

TEST(ProcInstances, RoundTripThroughAFarCodeAddress) {
    const FARPROC a = MakeProcInstance(reinterpret_cast<PROC>(&CountingProc), 0);
    const FARPROC b = MakeProcInstance(reinterpret_cast<PROC>(&CountingProc), 0);
    const FARPROC c = MakeProcInstance(reinterpret_cast<PROC>(&OtherProc), 0);
    ASSERT_NE(a, 0u);
    EXPECT_NE(a, b) << "every call makes its own instance";
    EXPECT_EQ(FarProcPointer(a), reinterpret_cast<PROC>(&CountingProc));
    EXPECT_EQ(FarProcPointer(c), reinterpret_cast<PROC>(&OtherProc));
    calls = 0;
    EXPECT_EQ(reinterpret_cast<WNDPROC>(FarProcPointer(b))(0, 0, 0, 0), 1);

    // The segment that holds an instance is a global block that can be page-locked.
    const WORD segment = SELECTOROF(a);
    // GlobalHandle returns the handle in its low word and the selector in its high word.
    const HGLOBAL handle = LOWORD(GlobalHandle(segment));
    ASSERT_NE(handle, 0);
    // Both calls return the lock count after the change, so one lock gives 1 and its unlock gives
    // 0.
    EXPECT_EQ(GlobalPageLock(handle), 1u);
    EXPECT_EQ(GlobalPageUnlock(handle), 0u);

    FreeProcInstance(a);
    EXPECT_EQ(FarProcPointer(a), nullptr);
    // b wraps the same procedure as a, yet freeing a must leave it resolvable.
    EXPECT_EQ(FarProcPointer(b), reinterpret_cast<PROC>(&CountingProc));
    FreeProcInstance(b);
    FreeProcInstance(c);
    EXPECT_EQ(MakeProcInstance(nullptr, 0), 0u);
    EXPECT_EQ(FarProcPointer(0), nullptr);
    EXPECT_EQ(FarProcPointer(a + 1), nullptr) << "not the start of an instance";
}

TEST(ProcInstances, ProgramBlocksDoNotCountKernelSegments) {
    const size_t before = dwtest::LiveGlobalBlocks();
    std::vector<FARPROC> instances;
    for (int i = 0; i < 600; ++i) instances.push_back(MakeProcInstance(reinterpret_cast<PROC>(&OtherProc), 0));
    // Compared while all 600 instances are still held, so the equality can't come from blocks
    // already given back.
    EXPECT_EQ(dwtest::LiveGlobalBlocks(), before);
    for (FARPROC p : instances) {
        EXPECT_EQ(FarProcPointer(p), reinterpret_cast<PROC>(&OtherProc));
        FreeProcInstance(p);
    }
}

TEST(ProcInstances, ResolvedOnAnotherThreadWhileInstancesComeAndGo) {
    const FARPROC stable = MakeProcInstance(reinterpret_cast<PROC>(&CountingProc), 0);
    std::atomic<bool> stop{false};
    std::atomic<int> wrong{0};
    std::atomic<long> resolved{0};
    std::thread reader([&] {
        while (!stop.load()) {
            if (FarProcPointer(stable) != reinterpret_cast<PROC>(&CountingProc)) ++wrong;
            ++resolved;
        }
    });
    for (int i = 0; i < 5000; ++i) {
        const FARPROC p = MakeProcInstance(reinterpret_cast<PROC>(&OtherProc), 0);
        ASSERT_EQ(FarProcPointer(p), reinterpret_cast<PROC>(&OtherProc));
        FreeProcInstance(p);
    }
    while (resolved.load() < 1000) std::this_thread::yield();
    // At least 1000 lookups are done by now. Without that wait the loop above could finish before
    // the reader ever ran, and zero wrong answers would prove nothing.
    stop = true;
    // The join must come before stable is freed, or the reader would resolve a dead instance and
    // count it as wrong.
    reader.join();
    EXPECT_EQ(wrong.load(), 0);
    FreeProcInstance(stable);
}

TEST(PenWindows, AbsentUnlessATestMakesItPresent) {
    dwtest::SetPenWindowsPresent(false);
    EXPECT_EQ(dw::kernel::PenWindowsModule(), 0);
    EXPECT_EQ(GetModuleHandle("PENWIN"), 0);

    dwtest::SetPenWindowsPresent(true);
    const HMODULE pen = dw::kernel::PenWindowsModule();
    ASSERT_NE(pen, 0);
    EXPECT_EQ(GetModuleHandle("penwin"), pen);
    EXPECT_EQ(GetProcAddress(pen, "NoSuchEntry"), 0u);
    const FARPROC entry = GetProcAddress(pen, "RegisterPenApp");
    ASSERT_NE(entry, 0u);
    auto registerPenApp = reinterpret_cast<REGISTERPENAPPPROC>(FarProcPointer(entry));
    ASSERT_NE(registerPenApp, nullptr);
    registerPenApp(RPA_DEFAULT, TRUE);
    registerPenApp(RPA_DEFAULT, FALSE);
    FreeProcInstance(entry);
    EXPECT_NE(FarProcPointer(entry), nullptr) << "an exported entry is not an instance";

    const auto seen = dwtest::PenRegistrations();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].flags, RPA_DEFAULT);
    EXPECT_EQ(seen[0].registerApp, TRUE);
    EXPECT_EQ(seen[1].registerApp, FALSE);

    // Taking the module away also empties the recorded registrations, and the old handle no longer
    // yields an entry.
    dwtest::SetPenWindowsPresent(false);
    EXPECT_EQ(GetProcAddress(pen, "RegisterPenApp"), 0u);
    EXPECT_TRUE(dwtest::PenRegistrations().empty());
}

}  // namespace

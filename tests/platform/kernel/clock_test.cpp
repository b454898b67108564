/*
 * Checks the tick count under a clock set by the test and under the real one. A set clock moves
 * only when advanced, so its values are compared exactly, while real time is checked with bounds.
 */
#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "dwtest.h"
#include "platform/kernel/clock.h"
#include "win16/kernel.h"
#include "win16/user.h"

namespace {

class TestClock : public ::testing::Test {
protected:
    // The clock outlives a test, so a set time left behind would freeze the tests that follow.
    void TearDown() override { dwtest::UseRealClock(); }
};

TEST_F(TestClock, StandsStillAndWrapsAtThirtyTwoBits) {
    dwtest::SetTickCount(0xFFFFFF00u);
    EXPECT_TRUE(dw::kernel::TestClockActive());
    EXPECT_EQ(GetCurrentTime(), 0xFFFFFF00u);
    EXPECT_EQ(GetTickCount(), 0xFFFFFF00u);
    // 0xFFFFFF00 + 0x132 passes 2^32 by 0x32, which is 50.
    dwtest::AdvanceTickCount(0x100 + 50);
    EXPECT_EQ(GetCurrentTime(), 50u);
    // An elapsed time is the unsigned difference, across the wrap too.
    EXPECT_EQ(GetCurrentTime() - 0xFFFFFF00u, 0x132u);
}

TEST_F(TestClock, AdvancingWithoutASetClockStopsTheRealOneFirst) {
    dwtest::UseRealClock();
    const DWORD before = GetTickCount();
    dwtest::AdvanceTickCount(1000);
    const DWORD after = GetTickCount();
    // Real time may pass between the first reading and the stop, hence a range and not exactly
    // 1000.
    EXPECT_GE(after - before, 1000u);
    EXPECT_LT(after - before, 60000u);
    EXPECT_EQ(GetTickCount(), after);
}

TEST_F(TestClock, RealClockMovesForward) {
    dwtest::UseRealClock();
    EXPECT_FALSE(dw::kernel::TestClockActive());
    const DWORD start = GetTickCount();
    // Bounds the wait, so a stuck clock fails the test and does not hang it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (GetTickCount() - start < 5 && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
    EXPECT_GE(GetTickCount() - start, 5u);
}

TEST(WinFlags, EnhancedModeOnA386) { EXPECT_EQ(GetWinFlags(), static_cast<DWORD>(WF_PMODE | WF_CPU386 | WF_ENHANCED)); }

}  // namespace

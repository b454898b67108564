#include "platform/kernel/clock.h"

#include <atomic>
#include <chrono>

#include "dwtest.h"
#include "win16/user.h"

namespace dw::kernel {

namespace {

using Clock = std::chrono::steady_clock;

// The real clock counts from the first use of the kernel's clock in this process.
const Clock::time_point& Epoch() {
    static const Clock::time_point epoch = Clock::now();
    return epoch;
}
[[maybe_unused]] const bool epochTaken = (Epoch(), true);

std::atomic<bool> testClockActive{false};
std::atomic<DWORD> testClockNow{0};

}  // namespace

bool TestClockActive() { return testClockActive.load(); }

DWORD TickCount() {
    if (testClockActive.load()) return testClockNow.load();
    const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - Epoch());
    return static_cast<DWORD>(static_cast<uint64_t>(elapsed.count()));
}

}  // namespace dw::kernel

DWORD GetCurrentTime(void) { return dw::kernel::TickCount(); }
DWORD GetTickCount(void) { return dw::kernel::TickCount(); }

namespace dwtest {

void SetTickCount(DWORD now) {
    dw::kernel::testClockNow.store(now);
    dw::kernel::testClockActive.store(true);
}

// Moves the test clock, wrapping at 32 bits. Without a test clock set, the clock is first
// stopped at the real tick count of this moment.
void AdvanceTickCount(DWORD milliseconds) {
    if (!dw::kernel::testClockActive.load()) SetTickCount(dw::kernel::TickCount());
    dw::kernel::testClockNow.fetch_add(milliseconds);
}

void UseRealClock() { dw::kernel::testClockActive.store(false); }

}  // namespace dwtest

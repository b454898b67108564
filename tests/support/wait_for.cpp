/*
 * Polls a condition on the calling thread, sleeping between calls, until it holds or time runs
 * out.
 */
#include "tests/support/wait_for.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace testsupport {

bool WaitFor(const std::function<bool()>& done, int timeoutMs) {
    using Clock = std::chrono::steady_clock;
    constexpr std::chrono::milliseconds kLongestPause{20};
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    std::chrono::milliseconds pause{1};
    while (!done()) {
        // Tested after done(), so even a timeout of 0 asks once.
        if (Clock::now() > deadline) return false;
        std::this_thread::sleep_for(pause);
        // Pauses run 1, 2, 4, 8, 16, then 20 ms.
        pause = std::min(pause * 2, kLongestPause);
    }
    return true;
}

}  // namespace testsupport

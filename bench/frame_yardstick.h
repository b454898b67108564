// The yardstick of the frame benchmarks: one memset and one memcpy of a frame, in CPU time of
// the measuring thread. Every frame benchmark measures against this one, so that their ratios
// compare.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <time.h>
#include <vector>

namespace benchframe {

// CPU time of this thread: the machine is shared, so the frame and its yardstick are both
// measured in the time this thread actually ran.
inline double ThreadMicroseconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e6 + static_cast<double>(now.tv_nsec) / 1e3;
}

// The mean CPU time of one memset and one memcpy of a width x height frame of 32-bit pixels.
inline double MemoryFrameMicroseconds(int width, int height) {
    size_t bytes = static_cast<size_t>(width) * height * 4;
    std::vector<uint8_t> a(bytes, 1), b(bytes, 2);
    constexpr int kRuns = 300;
    double start = ThreadMicroseconds();
    for (int run = 0; run < kRuns; ++run) {
        std::memset(a.data(), run & 0xFF, bytes);
        std::memcpy(b.data(), a.data(), bytes);
        benchmark::DoNotOptimize(b.data());
        benchmark::ClobberMemory();
    }
    return (ThreadMicroseconds() - start) / kRuns;
}

}  // namespace benchframe

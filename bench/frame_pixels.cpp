// Ways of moving the pixels of the 640x480 frame with 250 desktops, outside the stand-ins: the
// frame filled black and 250 pictures of 58x58 (from 4 distinct ones) copied at positions that
// drift by a pixel a frame, as BM_FramePixelFloor in saver_frame.cpp. Each way makes the same
// frame (checked before it is timed) and is set against a memset and a memcpy of one frame in
// the same process; the counter "ratio" is frame time / that, both in CPU time of the thread.
//   0  as the stand-ins draw: the whole frame filled, then the pictures in drawing order
//   1  composed in bands of `band` rows, each band filled and its part of every picture copied
//      while it is in the processor's cache
//   2  as 0, each picture row copied by an inline AVX2 loop instead of the library's memcpy
//   3  front to back with a coverage bit mask per row: each visible pixel written once, the
//      pixels no picture covers filled last
//   4  1 and 2 together: bands, and rows copied by the inline loop
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

#include "frame_yardstick.h"

namespace {

using benchframe::MemoryFrameMicroseconds;
using benchframe::ThreadMicroseconds;

constexpr int kWidth = 640;
constexpr int kHeight = 480;
constexpr int kIcons = 250;
constexpr int kSide = 58;
constexpr size_t kPixels = static_cast<size_t>(kWidth) * kHeight;

struct Icon {
    int x, y, dx, dy;
};

class Scene {
public:
    Scene() : pictures_(4, std::vector<uint32_t>(kSide * kSide)) {
        for (size_t p = 0; p < pictures_.size(); ++p) {
            for (size_t i = 0; i < pictures_[p].size(); ++i)
                pictures_[p][i] = static_cast<uint32_t>(0x101010 * (p + 1) + i);
        }
        for (int i = 0; i < kIcons; ++i) {
            icons_.push_back(
                {(i * 37) % (kWidth - kSide), (i * 53) % (kHeight - kSide), (i & 1) ? 1 : -1, (i & 2) ? 1 : -1});
        }
    }

    void move() {
        for (Icon& icon : icons_) {
            icon.x += icon.dx;
            if (icon.x < 0 || icon.x > kWidth - kSide)
                icon.dx = -icon.dx, icon.x = std::clamp(icon.x, 0, kWidth - kSide);
            icon.y += icon.dy;
            if (icon.y < 0 || icon.y > kHeight - kSide)
                icon.dy = -icon.dy, icon.y = std::clamp(icon.y, 0, kHeight - kSide);
        }
    }

    const std::vector<Icon>& icons() const { return icons_; }
    const uint32_t* picture(size_t i) const { return pictures_[i % pictures_.size()].data(); }

private:
    std::vector<std::vector<uint32_t>> pictures_;
    std::vector<Icon> icons_;
};

uint32_t* At(std::vector<uint32_t>& frame, int x, int y) { return frame.data() + static_cast<size_t>(y) * kWidth + x; }

void Whole(const Scene& scene, std::vector<uint32_t>& frame) {
    std::memset(frame.data(), 0, kPixels * sizeof(uint32_t));
    for (size_t i = 0; i < scene.icons().size(); ++i) {
        const Icon& icon = scene.icons()[i];
        for (int row = 0; row < kSide; ++row) {
            std::memcpy(At(frame, icon.x, icon.y + row), scene.picture(i) + row * kSide, kSide * sizeof(uint32_t));
        }
    }
}

#if defined(__x86_64__) || defined(__i386__)
__attribute__((target("avx2"))) void CopyRowAvx2(uint32_t* to, const uint32_t* from, int n) {
    int x = 0;
    for (; x + 8 <= n; x += 8) {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(to + x),
                            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + x)));
    }
    for (; x < n; ++x) to[x] = from[x];
}
#else
void CopyRowAvx2(uint32_t* to, const uint32_t* from, int n) { std::copy(from, from + n, to); }
#endif

template <class CopyRow>
void Banded(const Scene& scene, std::vector<uint32_t>& frame, int band, CopyRow copyRow) {
    for (int top = 0; top < kHeight; top += band) {
        const int bottom = std::min(kHeight, top + band);
        std::memset(At(frame, 0, top), 0, static_cast<size_t>(bottom - top) * kWidth * sizeof(uint32_t));
        for (size_t i = 0; i < scene.icons().size(); ++i) {
            const Icon& icon = scene.icons()[i];
            const int from = std::max(icon.y, top), to = std::min(icon.y + kSide, bottom);
            for (int y = from; y < to; ++y) {
                copyRow(At(frame, icon.x, y), scene.picture(i) + (y - icon.y) * kSide, kSide);
            }
        }
    }
}

void CopyRowLibrary(uint32_t* to, const uint32_t* from, int n) {
    std::memcpy(to, from, static_cast<size_t>(n) * sizeof(uint32_t));
}

void WholeInline(const Scene& scene, std::vector<uint32_t>& frame) {
    std::memset(frame.data(), 0, kPixels * sizeof(uint32_t));
    for (size_t i = 0; i < scene.icons().size(); ++i) {
        const Icon& icon = scene.icons()[i];
        for (int row = 0; row < kSide; ++row)
            CopyRowAvx2(At(frame, icon.x, icon.y + row), scene.picture(i) + row * kSide, kSide);
    }
}

// Calls `run(first, length)` for each run of set bits in `bits`.
template <class Run>
void ForEachRun(uint64_t bits, Run run) {
    while (bits) {
        const int first = __builtin_ctzll(bits);
        const uint64_t rest = ~(bits >> first);
        const int length = rest ? __builtin_ctzll(rest) : 64 - first;
        run(first, length);
        bits = first + length >= 64 ? 0 : bits & (~0ull << (first + length));
    }
}

void FrontToBack(const Scene& scene, std::vector<uint32_t>& frame, std::vector<uint64_t>& covered) {
    constexpr int kWords = kWidth / 64;
    std::fill(covered.begin(), covered.end(), 0);
    for (size_t i = scene.icons().size(); i-- > 0;) {
        const Icon& icon = scene.icons()[i];
        const int firstWord = icon.x / 64, lastWord = (icon.x + kSide - 1) / 64;
        for (int row = 0; row < kSide; ++row) {
            const int y = icon.y + row;
            const uint32_t* from = scene.picture(i) + row * kSide - icon.x;  // indexed by frame x
            for (int w = firstWord; w <= lastWord; ++w) {
                const int left = std::max(icon.x, w * 64), right = std::min(icon.x + kSide, w * 64 + 64);
                const uint64_t span = (right - left == 64 ? ~0ull : ((1ull << (right - left)) - 1)) << (left - w * 64);
                uint64_t& word = covered[static_cast<size_t>(y) * kWords + w];
                ForEachRun(span & ~word, [&](int first, int length) {
                    const int x = w * 64 + first;
                    std::memcpy(At(frame, x, y), from + x, static_cast<size_t>(length) * sizeof(uint32_t));
                });
                word |= span;
            }
        }
    }
    for (int y = 0; y < kHeight; ++y) {
        for (int w = 0; w < kWords; ++w) {
            ForEachRun(~covered[static_cast<size_t>(y) * kWords + w], [&](int first, int length) {
                std::memset(At(frame, w * 64 + first, y), 0, static_cast<size_t>(length) * sizeof(uint32_t));
            });
        }
    }
}

void BM_FramePixelWays(benchmark::State& state) {
    const int way = static_cast<int>(state.range(0));
    const int band = static_cast<int>(state.range(1));
    std::vector<uint32_t> frame(kPixels), expected(kPixels);
    std::vector<uint64_t> covered(kPixels / 64);
    Scene scene;
    auto draw = [&](std::vector<uint32_t>& into) {
        switch (way) {
        case 0: Whole(scene, into); break;
        case 1: Banded(scene, into, band, CopyRowLibrary); break;
        case 2: WholeInline(scene, into); break;
        case 4: Banded(scene, into, band, CopyRowAvx2); break;
        default: FrontToBack(scene, into, covered); break;
        }
    };
#if defined(__x86_64__) || defined(__i386__)
    if ((way == 2 || way == 4) && !__builtin_cpu_supports("avx2")) {
        state.SkipWithError("no AVX2 on this processor");
        return;
    }
#endif
    Whole(scene, expected);
    std::fill(frame.begin(), frame.end(), 0xABCDEFu);
    draw(frame);
    if (frame != expected) {
        state.SkipWithError("this way makes a different frame");
        return;
    }
    const double memoryUs = MemoryFrameMicroseconds(kWidth, kHeight);
    const double start = ThreadMicroseconds();
    for (auto _ : state) {
        scene.move();
        draw(frame);
        benchmark::DoNotOptimize(frame.data());
        benchmark::ClobberMemory();
    }
    const double frameUs = (ThreadMicroseconds() - start) / static_cast<double>(state.iterations());
    state.counters["frame_us"] = frameUs;
    state.counters["memset_memcpy_us"] = memoryUs;
    state.counters["ratio"] = frameUs / memoryUs;
}
BENCHMARK(BM_FramePixelWays)
    ->Args({0, 0})
    ->Args({1, 8})
    ->Args({1, 32})
    ->Args({1, 96})
    ->Args({2, 0})
    ->Args({3, 0})
    ->Args({4, 32})
    ->Unit(benchmark::kMicrosecond)
    ->MinTime(1.0);

}  // namespace

BENCHMARK_MAIN();

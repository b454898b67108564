// A present of the headless screen at 1920x1080, one 64x64 window changing every frame:
//   0  without a snapshot file
//   1  with one: the snapshot writer copies the frame only when a write is due (at most once a
//      second), so a present should cost about what it costs without
//   2  with one, and the whole frame copied after every present, as the writer used to do (the
//      yardstick for what 1 saves)
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/video/headless_screen.h"
#include "tests/support/temp_folder.h"

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr int kSide = 64;

void BM_HeadlessPresent(benchmark::State& state) {
    const int mode = static_cast<int>(state.range(0));
    const bool snapshot = mode != 0;
    testsupport::TempFolder dir("dw-bench-present");
    dw::video::ScreenConfig config;
    config.width = kWidth;
    config.height = kHeight;
    if (snapshot) config.snapshotPath = dir.file("screen.png");
    dw::video::HeadlessScreen screen(config);
    dw::video::Surface window(kSide, kSide);
    std::vector<uint32_t> copy;
    uint32_t color = 0;
    for (auto _ : state) {
        std::fill_n(window.pixels(), kSide * kSide, ++color);
        screen.present({{&window, 100, 100}});
        if (mode == 2) {
            const dw::video::Surface& frame = screen.frame();
            copy.assign(frame.pixels(), frame.pixels() + static_cast<size_t>(frame.width()) * frame.height());
            benchmark::DoNotOptimize(copy.data());
        }
    }
    state.SetLabel(mode == 0 ? "without snapshot" : mode == 1 ? "with snapshot" : "with snapshot, copy every present");
}
BENCHMARK(BM_HeadlessPresent)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond)->MinTime(3.0);

}  // namespace

BENCHMARK_MAIN();

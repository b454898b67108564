// A present of the headless screen at 1920x1080, one 64x64 window changing every frame, without
// and with a snapshot file. The snapshot writer copies the frame only when a write is due (at
// most once a second), so a present costs about the same either way; when it copied the whole
// frame at every present, that copy (8 MB) was most of a present's cost.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>

#include "platform/video/headless_screen.h"
#include "tests/support/temp_folder.h"

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr int kSide = 64;

void BM_HeadlessPresent(benchmark::State& state) {
    const bool snapshot = state.range(0) != 0;
    testsupport::TempFolder dir("dw-bench-present");
    dw::video::ScreenConfig config;
    config.width = kWidth;
    config.height = kHeight;
    if (snapshot) config.snapshotPath = dir.file("screen.png");
    dw::video::HeadlessScreen screen(config);
    dw::video::Surface window(kSide, kSide);
    uint32_t color = 0;
    for (auto _ : state) {
        std::fill_n(window.pixels(), kSide * kSide, ++color);
        screen.present({{&window, 100, 100}});
    }
    state.SetLabel(snapshot ? "with snapshot" : "without snapshot");
}
BENCHMARK(BM_HeadlessPresent)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->MinTime(3.0);

}  // namespace

BENCHMARK_MAIN();

// What the running saver costs: driftwhorl /s on the headless screen as a process of its own,
// with simulated peers on the segment, for 10 s; its CPU time (user + system, from wait4) per
// second of running. The run covers creation, the first network checks and the first rebuild,
// after which the peers' icons drift across the screen.
#include <benchmark/benchmark.h>

#include <string>
#include <thread>

#include "saver_desk.h"

namespace {

using namespace benchdesk;

constexpr int kRunSeconds = 10;

void BM_SaverCpuPerSecond(benchmark::State& state) {
    const int width = static_cast<int>(state.range(0));
    const int height = static_cast<int>(state.range(1));
    const int peers = static_cast<int>(state.range(2));

    TempDir dir;
    Segment segment;
    auto accounts = MakeAccounts("SIM", static_cast<size_t>(peers));
    std::vector<dw::peersim::SimAccount> all = accounts;
    all.push_back({"DESK", dw::peersim::RandomPassword()});
    FileServerProcess server(segment, dir, all);
    std::string windows = dir.sub("saver");
    PrepareDesktop(windows, segment, segment.saverAddress, all.back(), /*ncrsbPos=*/0, /*msrsbPos=*/0);
    std::string problem;
    auto simulator = dw::peersim::PeerSimulator::Start(SimOptions(segment, accounts), &problem);
    if (!simulator) {
        state.SkipWithError(problem.c_str());
        return;
    }

    double cpuSeconds = 0, wallSeconds = 0;
    for (auto _ : state) {
        auto start = Clock::now();
        Child saver({BuildPath("driftwhorl"), "/s"}, {{"DW_WINDIR", windows},
                                                      {"DW_VIDEO", "headless"},
                                                      {"DW_SCREEN", std::to_string(width) + "x" + std::to_string(height)}});
        std::this_thread::sleep_for(std::chrono::seconds(kRunSeconds));
        cpuSeconds = saver.stop();
        wallSeconds = MillisecondsSince(start) / 1000.0;
        state.SetIterationTime(wallSeconds);
    }
    // The saver answered the simulated desktops' view of it: its queries reached them.
    state.counters["queries_seen_by_peers"] =
        static_cast<double>(simulator->received(dw::peersim::PeerPacketType::Query).size()) / peers;
    state.counters["cpu_ms_per_s"] = 1000.0 * cpuSeconds / wallSeconds;
    state.counters["cpu_percent"] = 100.0 * cpuSeconds / wallSeconds;
    state.SetLabel(std::to_string(width) + "x" + std::to_string(height) + ", " + std::to_string(peers) + " peers");
}
BENCHMARK(BM_SaverCpuPerSecond)
    ->Args({640, 480, 5})
    ->Args({1920, 1080, 5})
    ->Args({1920, 1080, 249})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

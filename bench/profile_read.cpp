// The cost of one private-profile read over files of short "k=v" lines, from a small file to
// one far past the 64 KB bound: time per call, and the process's peak memory afterwards.
#include <stdlib.h>
#include <sys/resource.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <benchmark/benchmark.h>

#include "platform/kernel/windows_directory.h"
#include "win16/kernel.h"

namespace {

long PeakKilobytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

void ProfileReadOfShortLines(benchmark::State& state) {
    std::string pattern = (std::filesystem::temp_directory_path() / "dwbench-XXXXXX").string();
    if (!mkdtemp(pattern.data())) {
        state.SkipWithError("mkdtemp");
        return;
    }
    dw::kernel::SetWindowsDirectory(pattern);
    const size_t bytes = static_cast<size_t>(state.range(0));
    std::string text = "[Screen Saver.Driftwhorl]\nSound=1\n";
    text.reserve(bytes + 8);
    while (text.size() < bytes) text += "k=v\n";
    std::ofstream(pattern + "/CONTROL.INI", std::ios::binary) << text;

    for (auto _ : state) {
        benchmark::DoNotOptimize(GetPrivateProfileInt("Screen Saver.Driftwhorl", "Sound", 0, "CONTROL.INI"));
    }
    state.counters["file_bytes"] = static_cast<double>(bytes);
    state.counters["peak_rss_kb"] = static_cast<double>(PeakKilobytes());
    dw::kernel::SetWindowsDirectory("");
    std::filesystem::remove_all(pattern);
}
BENCHMARK(ProfileReadOfShortLines)
    ->Arg(1 << 10)
    ->Arg(60 << 10)
    ->Arg(70 << 10)
    ->Arg(10 << 20)
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();

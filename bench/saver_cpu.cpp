// What the running saver costs: driftwhorl /s as a process of its own, with simulated peers on
// the segment, on the headless screen or full screen in an SDL window on a private Xvfb.
// After a warm-up that covers creation, the first network checks and the first rebuild, the
// CPU time of the saver process (all its threads, from /proc/PID/task/*/schedstat) and of the
// X server (or Wayland compositor) is read over a measured stretch: CPU time, not wall time,
// since the machine is shared. Arguments: width, height, desktops in the table (the saver and
// its peers), the screen: 0 headless, 1 SDL full screen on Xvfb, 2 the wayland screen on
// headless sway (one output of that size; sway as `nobody`, as in the tests, so run as root).
//
// BM_SaverMemory runs a saver that gets a note every 200 ms and samples its resident memory;
// DW_BENCH_MEMORY_SECONDS sets how long (default 60 s; the figure in docs/performance.md is a
// 600 s run).
#include <benchmark/benchmark.h>

#include <dirent.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <thread>

#include "platform/ipx/ipv4_endpoint.h"
#include "saver_desk.h"
#include "tests/support/sway_session.h"

namespace {

using namespace benchdesk;

constexpr int kWarmUpSeconds = 5;
constexpr int kMeasuredSeconds = 10;

// CPU time of every thread of a process, in seconds.
double ProcessCpuSeconds(pid_t pid) {
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    double total = 0;
    DIR* dir = ::opendir(tasks.c_str());
    if (!dir) return 0;
    while (dirent* entry = ::readdir(dir)) {
        if (entry->d_name[0] == '.') continue;
        std::ifstream stat(tasks + "/" + entry->d_name + "/schedstat");
        unsigned long long ns = 0;
        if (stat >> ns) total += static_cast<double>(ns) / 1e9;
    }
    ::closedir(dir);
    return total;
}

// Resident memory of a process, in KiB.
long ResidentKib(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
    }
    return 0;
}

// A private X server of the given size, on a display number picked at random.
class Xvfb {
public:
    Xvfb(int width, int height) {
        std::mt19937 rng(std::random_device{}());
        for (int attempt = 0; attempt < 20 && !child_; ++attempt) {
            const int number = 100 + static_cast<int>(rng() % 900);
            const std::string socket = "/tmp/.X11-unix/X" + std::to_string(number);
            if (std::filesystem::exists(socket) ||
                std::filesystem::exists("/tmp/.X" + std::to_string(number) + "-lock"))
                continue;
            auto child = std::make_unique<Child>(std::vector<std::string>{
                "/usr/bin/Xvfb", ":" + std::to_string(number), "-screen", "0",
                std::to_string(width) + "x" + std::to_string(height) + "x24", "-noreset", "-nolisten", "tcp"});
            if (WaitFor([&] { return std::filesystem::exists(socket); }, 10000)) {
                child_ = std::move(child);
                display_ = ":" + std::to_string(number);
            }
        }
        if (!child_) throw std::runtime_error("Xvfb did not start");
    }
    pid_t pid() const { return child_->pid(); }
    const std::string& display() const { return display_; }

private:
    std::unique_ptr<Child> child_;
    std::string display_;
};

struct Desk {
    TempDir dir;
    Segment segment;
    std::vector<dw::peersim::SimAccount> accounts;
    std::unique_ptr<FileServerProcess> server;
    std::unique_ptr<dw::peersim::PeerSimulator> simulator;
    std::string windows;

    explicit Desk(int peers) {
        accounts = MakeAccounts("SIM", static_cast<size_t>(peers));
        std::vector<dw::peersim::SimAccount> all = accounts;
        all.push_back({"DESK", dw::peersim::RandomPassword()});
        server = std::make_unique<FileServerProcess>(segment, dir, all);
        windows = dir.sub("saver");
        PrepareDesktop(windows, segment, segment.saverAddress, all.back(), /*ncrsbPos=*/0, /*msrsbPos=*/0);
        std::string problem;
        simulator = dw::peersim::PeerSimulator::Start(SimOptions(segment, accounts), &problem);
        if (!simulator) throw std::runtime_error(problem);
    }
};

void BM_SaverCpuPerSecond(benchmark::State& state) {
    const int width = static_cast<int>(state.range(0));
    const int height = static_cast<int>(state.range(1));
    const int desktops = static_cast<int>(state.range(2));
    const bool sdl = state.range(3) == 1;
    const bool wayland = state.range(3) == 2;

    Desk desk(desktops - 1);
    std::unique_ptr<Xvfb> x;
    std::unique_ptr<testsupport::SwaySession> sway;
    std::map<std::string, std::string> env{{"DW_WINDIR", desk.windows}};
    pid_t displayPid = -1;
    if (wayland) {
        testsupport::SwaySession::Options options;
        options.width = width;
        options.height = height;
        options.keyboard = false;
        std::string why = testsupport::SwaySession::Unavailable();
        if (why.empty()) sway = testsupport::SwaySession::Start(options, desk.dir.path() + "/sway.log", 20000, why);
        if (!sway) {
            state.SkipWithError(("no compositor: " + why).c_str());
            return;
        }
        env.merge(sway->clientEnvironment());
        env["DW_VIDEO"] = "wayland";
        displayPid = sway->pid();
    } else if (sdl) {
        x = std::make_unique<Xvfb>(width, height);
        env["DW_VIDEO"] = "sdl";
        env["DISPLAY"] = x->display();
        displayPid = x->pid();
    } else {
        env["DW_VIDEO"] = "headless";
        env["DW_SCREEN"] = std::to_string(width) + "x" + std::to_string(height);
    }
    double saverCpu = 0, serverCpu = 0, seconds = 0;
    for (auto _ : state) {
        Child saver({BuildPath("driftwhorl"), "/s"}, env);
        std::this_thread::sleep_for(std::chrono::seconds(kWarmUpSeconds));
        const auto start = Clock::now();
        const double saver0 = ProcessCpuSeconds(saver.pid());
        const double server0 = displayPid > 0 ? ProcessCpuSeconds(displayPid) : 0;
        std::this_thread::sleep_for(std::chrono::seconds(kMeasuredSeconds));
        saverCpu = ProcessCpuSeconds(saver.pid()) - saver0;
        serverCpu = displayPid > 0 ? ProcessCpuSeconds(displayPid) - server0 : 0;
        if (::waitpid(saver.pid(), nullptr, WNOHANG) != 0) {
            state.SkipWithError("the saver ended before the measurement did");
            break;
        }
        seconds = MillisecondsSince(start) / 1000.0;
        saver.stop();
        state.SetIterationTime(seconds);
    }
    if (state.error_occurred()) return;
    state.counters["saver_cpu_percent"] = 100.0 * saverCpu / seconds;
    state.counters["xserver_cpu_percent"] = 100.0 * serverCpu / seconds;  // or the compositor's
    state.counters["together_cpu_percent"] = 100.0 * (saverCpu + serverCpu) / seconds;
    state.counters["queries_seen_by_peers"] =
        static_cast<double>(desk.simulator->received(dw::peersim::PeerPacketType::Query).size()) / (desktops - 1);
    state.SetLabel(std::to_string(width) + "x" + std::to_string(height) + ", " + std::to_string(desktops) +
                   " desktops, " +
                   (wayland ? "wayland on headless sway"
                    : sdl   ? "sdl on Xvfb"
                            : "headless"));
}
BENCHMARK(BM_SaverCpuPerSecond)
    ->Args({640, 480, 5, 0})
    ->Args({1920, 1080, 5, 0})
    ->Args({640, 480, 250, 0})
    ->Args({1920, 1080, 250, 0})
    ->Args({640, 480, 5, 1})
    ->Args({1920, 1080, 5, 1})
    ->Args({1280, 1024, 5, 1})
    ->Args({640, 480, 250, 1})
    ->Args({1920, 1080, 250, 1})
    ->Args({1920, 1080, 5, 2})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// The saver as a framework's module (`driftwhorl -root` on a private Xvfb), against
// BM_SaverCpuPerSecond's `/s` in SDL at the same size: one module, which runs the saver and
// shares nothing, and two (as on two monitors, here both drawing into the root window), where the
// owner publishes each frame through shared memory and the other shows it. Arguments: width,
// height, modules. CPU time of every module process and of the X server.
void BM_ModuleCpuPerSecond(benchmark::State& state) {
    const int width = static_cast<int>(state.range(0));
    const int height = static_cast<int>(state.range(1));
    const int modules = static_cast<int>(state.range(2));
    Desk desk(4);
    Xvfb x(width, height);
    const std::map<std::string, std::string> env{{"DW_WINDIR", desk.windows}, {"DISPLAY", x.display()}};
    double saverCpu = 0, serverCpu = 0, seconds = 0;
    for (auto _ : state) {
        std::vector<std::unique_ptr<Child>> running;
        for (int i = 0; i < modules; ++i)
            running.push_back(std::make_unique<Child>(std::vector<std::string>{BuildPath("driftwhorl"), "-root"}, env));
        std::this_thread::sleep_for(std::chrono::seconds(kWarmUpSeconds));
        const auto start = Clock::now();
        auto modulesCpu = [&] {
            double total = 0;
            for (const auto& child : running) total += ProcessCpuSeconds(child->pid());
            return total;
        };
        const double saver0 = modulesCpu();
        const double server0 = ProcessCpuSeconds(x.pid());
        std::this_thread::sleep_for(std::chrono::seconds(kMeasuredSeconds));
        saverCpu = modulesCpu() - saver0;
        serverCpu = ProcessCpuSeconds(x.pid()) - server0;
        seconds = MillisecondsSince(start) / 1000.0;
        for (auto& child : running) child->stop();
        state.SetIterationTime(seconds);
    }
    state.counters["modules_cpu_percent"] = 100.0 * saverCpu / seconds;
    state.counters["xserver_cpu_percent"] = 100.0 * serverCpu / seconds;
    state.counters["together_cpu_percent"] = 100.0 * (saverCpu + serverCpu) / seconds;
    state.SetLabel(std::to_string(width) + "x" + std::to_string(height) + ", " + std::to_string(modules) +
                   (modules == 1 ? " module" : " modules"));
}
BENCHMARK(BM_ModuleCpuPerSecond)
    ->Args({1280, 1024, 1})
    ->Args({1280, 1024, 2})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// Resident memory of a headless 1920x1080 saver with 5 desktops while a peer sends it a note
// every 200 ms (each shows a balloon with a new text). Sampled every second after a warm-up.
void BM_SaverMemory(benchmark::State& state) {
    const char* given = std::getenv("DW_BENCH_MEMORY_SECONDS");
    const int runSeconds = std::max(20, given ? std::atoi(given) : 60);
    Desk desk(4);
    const dw::peersim::PeerAddress saverAddress{*dw::ipx::ParseNetworkNumber(desk.segment.network),
                                                dw::ipx::NodeOf(*dw::ipx::ParseIpv4(desk.segment.saverAddress))};
    long first = 0, last = 0, peak = 0, atHalf = 0;
    int notes = 0;
    for (auto _ : state) {
        Child saver({BuildPath("driftwhorl"), "/s"},
                    {{"DW_WINDIR", desk.windows}, {"DW_VIDEO", "headless"}, {"DW_SCREEN", "1920x1080"}});
        const auto start = Clock::now();
        auto nextNote = start;
        auto nextSample = start + std::chrono::seconds(kWarmUpSeconds);
        while (Clock::now() - start < std::chrono::seconds(runSeconds)) {
            const auto now = Clock::now();
            if (now >= nextNote) {
                desk.simulator->sendNoteTo(static_cast<size_t>(notes % 4), saverAddress,
                                           "note " + std::to_string(notes));
                ++notes;
                nextNote += std::chrono::milliseconds(200);
            }
            if (now >= nextSample) {
                const long rss = ResidentKib(saver.pid());
                if (first == 0) first = rss;
                if (atHalf == 0 && now - start >= std::chrono::seconds(runSeconds) / 2) atHalf = rss;
                last = rss;
                peak = std::max(peak, rss);
                nextSample += std::chrono::seconds(1);
            }
            std::this_thread::sleep_until(std::min(nextNote, nextSample));
        }
        saver.stop();
        state.SetIterationTime(MillisecondsSince(start) / 1000.0);
    }
    state.counters["rss_kib_after_warmup"] = static_cast<double>(first);
    state.counters["rss_kib_at_half"] = static_cast<double>(atHalf);
    state.counters["rss_kib_at_end"] = static_cast<double>(last);
    state.counters["rss_kib_peak"] = static_cast<double>(peak);
    state.counters["notes_sent"] = notes;
    state.SetLabel(std::to_string(runSeconds) + " s, a note every 200 ms");
}
BENCHMARK(BM_SaverMemory)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

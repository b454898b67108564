// 250 desktops finding each other: a real saver (this process, headless) and 249 simulated
// desktops, all logged in to one file server, make 250 desktops, a full desktop table. Over
// 10 network checks it counts, for each, the replies that reached the PeerList (every one
// passes the saver's sender check with the file server), how long the last one took, and
// whether every desktop is in the table after the rebuild.
//
// The scene clock runs on the test clock, moved on to each check and rebuild, while the
// packets travel in real time: after each move the message loop runs until the replies are in
// (or 3 s pass).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cctype>
#include <set>
#include <string>

#include "netware/netware.h"
#include "saver_desk.h"
#include "scene/scene.h"

namespace {

using namespace benchdesk;

constexpr int kChecks = 10;
constexpr int kReplyWaitMs = 3000;

int PeerListCount() { return static_cast<int>(SendMessage(ipxEndpoint.PeerList, LB_GETCOUNT, 0, 0)); }

std::string Lower(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

// How many of `wanted` (lower-case labels) the desktop table holds.
int LabelsInTable(const std::set<std::string>& wanted) {
    int found = 0;
    for (int i = 0; i < desktopTable.count; ++i) {
        HGLOBAL block = desktopTable.icons[i].labelText;
        if (!block) continue;
        LPSTR text = (LPSTR)GlobalLock(block);
        if (text && wanted.count(text)) ++found;
        GlobalUnlock(block);
    }
    return found;
}

void BM_DiscoveryOf250Desktops(benchmark::State& state) {
    const int peers = static_cast<int>(state.range(0));
    const int spreadMs = static_cast<int>(state.range(1));
    const int expected = peers + 1;  // the saver answers its own check too

    TempDir dir;
    Segment segment;
    auto accounts = MakeAccounts("SIM", static_cast<size_t>(peers));
    std::vector<dw::peersim::SimAccount> all = accounts;
    all.push_back({"DESK", dw::peersim::RandomPassword()});
    FileServerProcess server(segment, dir, all);
    std::string windows = dir.sub("saver");
    PrepareDesktop(windows, segment, segment.saverAddress, all.back(), /*ncrsbPos=*/0);

    auto options = SimOptions(segment, accounts);
    options.replySpreadMs = spreadMs;
    std::string problem;
    auto simulator = dw::peersim::PeerSimulator::Start(options, &problem);
    if (!simulator) {
        state.SkipWithError(problem.c_str());
        return;
    }
    std::set<std::string> labels;
    for (size_t i = 0; i < simulator->size(); ++i) labels.insert(Lower(simulator->desktop(i).label()));

    InProcessSaver saver(windows, 640, 480);
    labels.insert(desktopTable.ownLabel);

    int lost = 0, worstReplies = expected, completeTables = 0, worstTable = expected, completeChecks = 0;
    double slowestMs = 0, totalMs = 0;
    for (auto _ : state) {
        for (int check = 1; check <= kChecks; ++check) {
            // On to the frame that makes the check: the first timer tick, then every 15 s.
            dwtest::AdvanceTickCount(check == 1 ? SCENE_TIMER_PERIOD : RateInterval(0) - REBUILD_DELAY);
            const DWORD checkTick = GetCurrentTime();
            auto start = Clock::now();
            bool all = dwtest::PumpMessagesUntil(
                [&] { return sceneClock.lastCheckTime == checkTick && PeerListCount() >= expected; }, kReplyWaitMs);
            double ms = MillisecondsSince(start);
            int replies = PeerListCount();
            if (all) {
                slowestMs = std::max(slowestMs, ms);
                totalMs += ms;
                ++completeChecks;
            }
            lost += expected - replies;
            worstReplies = std::min(worstReplies, replies);

            // On past the 3000 ms after the check: the rebuild.
            dwtest::AdvanceTickCount(REBUILD_DELAY + 1);
            dwtest::PumpMessagesUntil([] { return !sceneClock.rebuildPending; }, kReplyWaitMs);
            int inTable = LabelsInTable(labels);
            worstTable = std::min(worstTable, inTable);
            if (inTable == expected && desktopTable.count == expected) ++completeTables;
            std::fprintf(stderr, "check %2d: %3d of %d replies%s in %.1f ms; %3d of %d desktops in the table\n", check,
                         replies, expected, all ? "" : " (gave up)", ms, inTable, expected);
        }
    }
    state.counters["desktops"] = expected;
    state.counters["checks"] = kChecks;
    state.counters["replies_lost"] = lost;
    state.counters["fewest_replies"] = worstReplies;
    state.counters["complete_tables"] = completeTables;
    state.counters["fewest_in_table"] = worstTable;
    // Over the checks whose replies all came: the time until the last one was in the PeerList.
    state.counters["complete_checks"] = completeChecks;
    state.counters["slowest_complete_check_ms"] = slowestMs;
    state.counters["mean_complete_check_ms"] = completeChecks ? totalMs / completeChecks : 0;
    state.SetLabel(spreadMs ? "answers spread over " + std::to_string(spreadMs) + " ms" : "answers at once");
}
BENCHMARK(BM_DiscoveryOf250Desktops)
    ->Args({249, 0})
    ->Args({249, 10})
    ->Args({249, 25})
    ->Args({249, 50})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

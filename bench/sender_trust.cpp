// The sender check under load and under a stopped file server.
//
// BM_QuestionsAt250Desktops: a real saver (this process, headless) among 249 simulated desktops
// at the fastest check rate (every 15 s), for 41 checks (10 minutes and 15 s of scene clock). It
// counts the questions the saver asks its file server (each answer is one WM_SENDERCHECKED),
// in the first check, in the steady checks after it, and in the check where confirmations come
// due for their 10-minute refresh; and the server's CPU time. 250 such savers ask the server 250
// times as many questions.
//
// BM_FrameGapWithServerStopped: the same saver with its desktops confirmed; the file server is
// stopped with SIGSTOP, then ten replies name connections nobody has confirmed, and the saver
// composes a frame every 50 ms for 5 s while handling its messages. It reports the longest gap
// between two frames (wall clock) and whether every desktop stayed in the table.
#include <benchmark/benchmark.h>

#include <cstring>

#include "netware/netware.h"
#include "protocol/protocol.h"
#include "saver_desk.h"
#include "scene/scene.h"

namespace {

using namespace benchdesk;

constexpr int kReplyWaitMs = 3000;

int answersSeen = 0;

LRESULT CountingNotifyProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_SENDERCHECKED) ++answersSeen;
    return IPXRNOTIFYWNDPROC(hwnd, message, wParam, lParam);
}

int PeerListCount() { return static_cast<int>(SendMessage(ipxEndpoint.PeerList, LB_GETCOUNT, 0, 0)); }

// One network check and its rebuild on the scene clock; the messages are handled until every
// reply is in and every question answered (or kReplyWaitMs pass).
bool CheckAndRebuild(int expected, DWORD advance) {
    dwtest::AdvanceTickCount(advance);
    const DWORD checkTick = GetCurrentTime();
    bool all = dwtest::PumpMessagesUntil(
        [&] { return sceneClock.lastCheckTime == checkTick && PeerListCount() >= expected; }, kReplyWaitMs);
    dwtest::AdvanceTickCount(REBUILD_DELAY + 1);
    dwtest::PumpMessagesUntil([] { return !sceneClock.rebuildPending; }, kReplyWaitMs);
    return all && desktopTable.count == expected;
}

struct Desk {
    TempDir dir;
    Segment segment;
    std::unique_ptr<FileServerProcess> server;
    std::unique_ptr<dw::peersim::PeerSimulator> simulator;
    std::string windows;

    explicit Desk(int peers) {
        auto accounts = MakeAccounts("SIM", static_cast<size_t>(peers));
        std::vector<dw::peersim::SimAccount> all = accounts;
        all.push_back({"DESK", dw::peersim::RandomPassword()});
        server = std::make_unique<FileServerProcess>(segment, dir, all);
        windows = dir.sub("saver");
        PrepareDesktop(windows, segment, segment.saverAddress, all.back(), /*ncrsbPos=*/0);
        std::string problem;
        simulator = dw::peersim::PeerSimulator::Start(SimOptions(segment, accounts), &problem);
        if (!simulator) throw std::runtime_error(problem);
    }
};

void BM_QuestionsAt250Desktops(benchmark::State& state) {
    const int peers = 249;
    const int expected = peers + 1;
    Desk desk(peers);
    InProcessSaver saver(desk.windows, 640, 480);
    SetWindowLong(ipxEndpoint.receiveNotifyWindow, GWL_WNDPROC,
                  static_cast<LONG>(MakeProcInstance(reinterpret_cast<PROC>(&CountingNotifyProc), hMainInstance)));

    int first = 0, steady = 0, steadyChecks = 0, refresh = 0, complete = 0;
    const int checks = 41;  // 15 s apart: the last one is 10 minutes after the first
    const auto start = Clock::now();
    for (auto _ : state) {
        for (int check = 1; check <= checks; ++check) {
            answersSeen = 0;
            complete +=
                CheckAndRebuild(expected, check == 1 ? SCENE_TIMER_PERIOD : RateInterval(0) - REBUILD_DELAY) ? 1 : 0;
            // Background refreshes are answered a moment after the check.
            dwtest::PumpMessagesUntil([] { return false; }, check == checks ? 1500 : 20);
            if (check == 1) {
                first = answersSeen;
            } else if (check == checks) {
                refresh = answersSeen;
            } else {
                steady += answersSeen;
                ++steadyChecks;
            }
        }
    }
    const double wallSeconds = std::chrono::duration<double>(Clock::now() - start).count();
    const double serverCpu = desk.server->child().stop();
    // Per minute of scene clock in steady state, the refresh included: 40 checks make 10 minutes.
    const double perSaverPerMinute = (steady + refresh) / 10.0;
    state.counters["desktops"] = expected;
    state.counters["complete_checks"] = complete;
    state.counters["questions_first_check"] = first;
    state.counters["questions_per_steady_check"] = steadyChecks ? static_cast<double>(steady) / steadyChecks : 0;
    state.counters["questions_at_10_min_refresh"] = refresh;
    state.counters["questions_per_min_one_saver"] = perSaverPerMinute;
    state.counters["server_questions_per_min_250_savers"] = perSaverPerMinute * expected;
    state.counters["server_cpu_s"] = serverCpu;
    state.counters["wall_s"] = wallSeconds;
}
BENCHMARK(BM_QuestionsAt250Desktops)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_FrameGapWithServerStopped(benchmark::State& state) {
    const int peers = static_cast<int>(state.range(0));
    const int expected = peers + 1;
    Desk desk(peers);
    InProcessSaver saver(desk.windows, 640, 480);
    bool confirmed = CheckAndRebuild(expected, SCENE_TIMER_PERIOD);
    for (int check = 0; check < 3 && !confirmed; ++check)
        confirmed = CheckAndRebuild(expected, RateInterval(0) - REBUILD_DELAY);

    ::kill(desk.server->child().pid(), SIGSTOP);
    // Ten replies naming connections nobody has confirmed, from a workstation of the segment.
    int error = 0;
    auto forger = dw::ipx::UdpSocket::Bind({*dw::ipx::ParseIpv4("127.0.60.9"), 0},
                                           dw::ipx::UdpSocket::Sharing::Exclusive, &error);
    double longestGapMs = 0;
    bool kept = true;
    for (auto _ : state) {
        dwtest::AdvanceTickCount(RateInterval(0) - REBUILD_DELAY);
        for (uint32_t i = 0; i < 10 && forger; ++i) {
            std::vector<uint8_t> packet(PEER_PACKET_SIZE, 0);
            packet[0] = 'D', packet[1] = 'W', packet[PACKET_TYPE_OFFSET] = PACKET_REPLY;
            uint32_t number = 1500 + i;
            std::memcpy(&packet[PACKET_NUMBER_OFFSET], &number, 4);
            std::memcpy(&packet[PACKET_NAME_OFFSET], "GHOST", 5);
            IPXHeader header{};
            header.packetType = 4;
            auto network = *dw::ipx::ParseNetworkNumber(desk.segment.network);
            std::memcpy(header.destNetwork, network.data(), 4);
            std::memcpy(header.sourceNetwork, network.data(), 4);
            auto source = dw::ipx::NodeOf(*dw::ipx::ParseIpv4("127.0.60.9"));
            auto dest = dw::ipx::NodeOf(*dw::ipx::ParseIpv4(desk.segment.saverAddress));
            std::memcpy(header.sourceNode, source.data(), 6);
            std::memcpy(header.destNode, dest.data(), 6);
            dw::ipx::WriteHighLow(&header.destSocket, SAVER_SOCKET);
            dw::ipx::WriteHighLow(&header.sourceSocket, SAVER_SOCKET);
            forger->sendTo(dw::ipx::EncodeDatagram(header, packet),
                           {*dw::ipx::ParseIpv4(desk.segment.saverAddress), desk.segment.port});
        }
        // A frame every 50 ms for 5 s (the rebuild comes 3 s after the check), the messages
        // handled between.
        auto last = Clock::now();
        const auto end = last + std::chrono::seconds(5);
        bool rebuilt = false;
        while (Clock::now() < end) {
            dwtest::AdvanceTickCount(SCENE_TIMER_PERIOD);
            SendMessage(saverWindow, WM_TIMER, SCENE_TIMER_ID, 0);
            dwtest::PumpMessagesUntil([] { return false; }, SCENE_TIMER_PERIOD);
            longestGapMs = std::max(longestGapMs, MillisecondsSince(last));
            last = Clock::now();
            if (!sceneClock.rebuildPending && !rebuilt) {
                rebuilt = true;
                kept = kept && desktopTable.count == expected;
            }
        }
    }
    ::kill(desk.server->child().pid(), SIGCONT);
    state.counters["desktops"] = expected;
    state.counters["confirmed_before"] = confirmed ? 1 : 0;
    state.counters["longest_frame_gap_ms"] = longestGapMs;
    state.counters["table_kept"] = kept ? 1 : 0;
}
BENCHMARK(BM_FrameGapWithServerStopped)->Arg(249)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

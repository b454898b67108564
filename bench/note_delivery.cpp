// A note from hit to balloon on loopback: a simulated desktop sends a note to the saver (this
// process, headless) the way SendNote does (it asks the file server for the target's address,
// then sends), and the time runs until the saver's OnNoteArrived has attached the message to
// the sender's icon. The receiving side includes the saver's sender check with the file server
// for the first note of a sender (counted on its own), later notes find the answer kept.
//
// The other direction: the saver's own SendNote to a simulated desktop, until it has the note.
#include <benchmark/benchmark.h>

#include <string>

#include "netware/netware.h"
#include "protocol/protocol.h"
#include "saver_desk.h"
#include "scene/scene.h"

namespace {

using namespace benchdesk;

constexpr int kWaitMs = 3000;

// The saver window subclassed: each WM_NOTEARRIVED that attached a message is time-stamped.
struct Arrivals {
    int attached = 0;
    Clock::time_point last;
};
Arrivals arrivals;

LRESULT NOTEWATCHPROC(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    LRESULT result = SCREENSAVERPROC(hwnd, message, wParam, lParam);
    if (message == WM_NOTEARRIVED && result == 1) {
        arrivals.attached++;
        arrivals.last = Clock::now();
    }
    return result;
}

int PeerListCount() { return static_cast<int>(SendMessage(ipxEndpoint.PeerList, LB_GETCOUNT, 0, 0)); }

// A saver with the simulated desktops in its table: one network check and the rebuild.
struct NoteScene {
    TempDir dir;
    Segment segment;
    std::vector<dw::peersim::SimAccount> accounts = MakeAccounts("SIM", 1);
    dw::peersim::SimAccount desk{"DESK", dw::peersim::RandomPassword()};
    std::unique_ptr<FileServerProcess> server;
    std::unique_ptr<dw::peersim::PeerSimulator> simulator;
    std::unique_ptr<InProcessSaver> saver;
    FARPROC watch = 0;

    bool start(std::string* problem) {
        std::vector<dw::peersim::SimAccount> all = accounts;
        all.push_back(desk);
        server = std::make_unique<FileServerProcess>(segment, dir, all);
        std::string windows = dir.sub("saver");
        PrepareDesktop(windows, segment, segment.saverAddress, desk, /*ncrsbPos=*/0, /*msrsbPos=*/7);
        simulator = dw::peersim::PeerSimulator::Start(SimOptions(segment, accounts), problem);
        if (!simulator) return false;
        saver = std::make_unique<InProcessSaver>(windows, 640, 480);
        ForgetSenderChecks();
        watch = MakeProcInstance((PROC)NOTEWATCHPROC, hMainInstance);
        SetWindowLong(saver->window(), GWL_WNDPROC, (LONG)watch);
        dwtest::AdvanceTickCount(SCENE_TIMER_PERIOD);
        const DWORD checkTick = GetCurrentTime();
        dwtest::PumpMessagesUntil([&] { return sceneClock.lastCheckTime == checkTick && PeerListCount() >= 2; },
                                  kWaitMs);
        dwtest::AdvanceTickCount(REBUILD_DELAY + 1);
        dwtest::PumpMessagesUntil([] { return !sceneClock.rebuildPending; }, kWaitMs);
        if (desktopTable.count != 2) {
            *problem = "the simulated desktop is not in the saver's table";
            return false;
        }
        return true;
    }
    ~NoteScene() {
        if (saver && IsWindow(saver->window()))
            SetWindowLong(saver->window(), GWL_WNDPROC, (LONG)MakeProcInstance((PROC)SCREENSAVERPROC, hMainInstance));
        saver.reset();
    }
};

// One note from the simulated desktop; the time until the saver attached it, or -1.
double DeliverOne(NoteScene& scene, const std::optional<dw::peersim::PeerAddress>& address, int number) {
    const int before = arrivals.attached;
    std::string message = "note " + std::to_string(number);
    auto start = Clock::now();
    bool sent = address ? scene.simulator->sendNoteTo(0, *address, message)
                        : scene.simulator->sendNote(0, netIdentity.connectionNumber, message);
    if (!sent || !dwtest::PumpMessagesUntil([&] { return arrivals.attached > before; }, kWaitMs)) return -1;
    return std::chrono::duration<double, std::milli>(arrivals.last - start).count();
}

void BM_NoteToSaver(benchmark::State& state) {
    const bool resolve = state.range(0) != 0;
    NoteScene scene;
    std::string problem;
    if (!scene.start(&problem)) {
        state.SkipWithError(problem.c_str());
        return;
    }
    std::optional<dw::peersim::PeerAddress> address;
    if (!resolve) address = scene.simulator->resolve(0, netIdentity.connectionNumber);
    // The network check's replies left the sender's check answer kept; the first note is
    // timed without it, as a note from a desktop not checked in the last minute.
    ForgetSenderChecks();
    double first = DeliverOne(scene, address, 0);
    int failed = first < 0 ? 1 : 0, number = 1;
    for (auto _ : state) {
        double ms = DeliverOne(scene, address, number++);
        if (ms < 0) {
            ++failed;
            ms = kWaitMs;
        }
        state.SetIterationTime(ms / 1000.0);
    }
    state.counters["first_note_ms"] = first;
    state.counters["undelivered"] = failed;
    state.SetLabel(resolve ? "sender asks the server for the address, as SendNote does" : "address known");
}
BENCHMARK(BM_NoteToSaver)->Arg(1)->Arg(0)->UseManualTime()->Iterations(300)->Unit(benchmark::kMicrosecond);

void BM_SaverSendNote(benchmark::State& state) {
    NoteScene scene;
    std::string problem;
    if (!scene.start(&problem)) {
        state.SkipWithError(problem.c_str());
        return;
    }
    int target = desktopTable.ownIndex == 0 ? 1 : 0;
    HGLOBAL label = desktopTable.icons[target].labelText;
    int failed = 0;
    for (auto _ : state) {
        scene.simulator->clearReceived();
        auto start = Clock::now();
        SendNote(label, "Hello");
        bool arrived = scene.simulator->waitFor(
            [](const auto& records) {
                for (const auto& r : records) {
                    if (r.type == dw::peersim::PeerPacketType::Note) return true;
                }
                return false;
            },
            kWaitMs);
        if (!arrived) ++failed;
        auto notes = scene.simulator->received(dw::peersim::PeerPacketType::Note);
        double seconds = notes.empty() ? kWaitMs / 1000.0 : std::chrono::duration<double>(notes[0].at - start).count();
        state.SetIterationTime(seconds);
        // Let the saver release its finished sends.
        dwtest::PumpMessagesUntil([] { return false; }, 0);
    }
    state.counters["undelivered"] = failed;
    state.SetLabel("SendNote (address asked from the server) until the peer has it");
}
BENCHMARK(BM_SaverSendNote)->UseManualTime()->Iterations(300)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();

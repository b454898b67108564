// The saver's own frame: SCREENSAVERPROC composing one frame per WM_TIMER (scene/frame.cpp),
// in this process on the headless screen, with the test clock held so that no scene clock
// fires. The table is empty or holds 250 desktops (their labels drawn; in one case every one
// of them also shows a balloon). Each is set against a memset and a memcpy of one frame of the
// same size in the same process; the counter "ratio" is frame time / that, both in CPU time of
// the measuring thread. Cases marked as the whole-frame reference run with damage tracking off.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "netware/netware.h"
#include "frame_yardstick.h"
#include "saver_desk.h"
#include "scene/scene.h"
#include "platform/video/damage.h"

namespace {

using namespace benchdesk;
using benchframe::MemoryFrameMicroseconds;
using benchframe::ThreadMicroseconds;

// Fills the table with `icons` desktops through the saver's own rebuild, from a PeerList that
// holds this desktop's label and others like the ones the network gives.
void FillTable(int icons, bool balloons) {
    SendMessage(ipxEndpoint.PeerList, LB_RESETCONTENT, 0, 0);
    for (int i = 0; i < icons; ++i) {
        char label[LABEL_SIZE];
        if (i == 0) {
            lstrcpy(label, desktopTable.ownLabel);
        } else {
            wsprintf(label, "SIM%03d (%d)", i, i + 1);
        }
        SendMessage(ipxEndpoint.PeerList, LB_ADDSTRING, 0, (LPARAM)FarAddress(label));
    }
    RebuildDesktopTable(&sceneResources.windowRect, sceneResources.iconSize.cx, sceneResources.iconSize.cy);
    sceneClock.bannerShown = FALSE;
    for (int i = 0; balloons && i < desktopTable.count; ++i) {
        DesktopIcon& icon = desktopTable.icons[i];
        icon.messageText = AllocTextBlock("Lunch at noon?");
        icon.messageShown = TRUE;
        icon.messageTime = GetCurrentTime();
    }
}

struct FrameCase {
    int width;
    int height;
    int icons;
    bool balloons;
    bool present;    // also let the message loop put the frame on the screen
    bool reference;  // damage tracking off: every fill, transfer and presentation whole
};

void RunFrames(benchmark::State& state, const FrameCase& c) {
    TempDir dir;
    Segment segment;
    auto accounts = MakeAccounts("DESK", 1);
    std::unique_ptr<FileServerProcess> server;
    std::string windows = dir.sub("saver");
    try {
        server = std::make_unique<FileServerProcess>(segment, dir, accounts);
        PrepareDesktop(windows, segment, segment.saverAddress, accounts[0]);
    } catch (const std::exception& e) {
        // Returning (rather than throwing on) stops the file server on the way out.
        state.SkipWithError(e.what());
        return;
    }
    double memoryUs = MemoryFrameMicroseconds(c.width, c.height);

    dw::video::SetDamageTracking(!c.reference);
    InProcessSaver saver(windows, c.width, c.height);
    FillTable(c.icons, c.balloons);
    MSG msg;
    // One frame outside the measurement, so that first-use costs (glyphs, surfaces) are not counted.
    SendMessage(saver.window(), WM_TIMER, SCENE_TIMER_ID, 0);
    double start = ThreadMicroseconds();
    for (auto _ : state) {
        SendMessage(saver.window(), WM_TIMER, SCENE_TIMER_ID, 0);
        if (c.present) PeekMessage(&msg, 0, 0, 0, PM_NOREMOVE);
    }
    double frameUs = (ThreadMicroseconds() - start) / static_cast<double>(state.iterations());
    state.counters["frame_us"] = frameUs;
    state.counters["memset_memcpy_us"] = memoryUs;
    state.counters["ratio"] = frameUs / memoryUs;
    state.counters["icons"] = desktopTable.count;
    dw::video::SetDamageTracking(true);
    state.SetLabel(std::to_string(c.width) + "x" + std::to_string(c.height) + " " + std::to_string(c.icons) + " icons" +
                   (c.balloons ? " with balloons" : "") + (c.present ? " + present" : "") +
                   (c.reference ? " (whole-frame reference)" : ""));
}

void BM_SaverFrame(benchmark::State& state) {
    FrameCase c{static_cast<int>(state.range(0)),
                static_cast<int>(state.range(1)),
                static_cast<int>(state.range(2)),
                state.range(3) != 0,
                state.range(4) != 0,
                state.range(5) != 0};
    RunFrames(state, c);
}
BENCHMARK(BM_SaverFrame)
    ->Args({640, 480, 0, 0, 0, 0})
    ->Args({640, 480, 250, 0, 0, 0})
    ->Args({640, 480, 250, 0, 0, 1})
    ->Args({640, 480, 250, 0, 1, 0})
    ->Args({1920, 1080, 0, 0, 0, 0})
    ->Args({1920, 1080, 5, 0, 1, 0})
    ->Args({1920, 1080, 5, 0, 1, 1})
    ->Args({1920, 1080, 250, 0, 0, 0})
    ->Args({1920, 1080, 250, 1, 0, 0})
    ->Args({1920, 1080, 250, 0, 1, 0})
    ->Args({1920, 1080, 250, 0, 1, 1})
    ->Unit(benchmark::kMicrosecond)
    ->MinTime(1.0);

void BM_MemsetMemcpyFrame(benchmark::State& state) {
    size_t bytes = static_cast<size_t>(state.range(0)) * state.range(1) * 4;
    std::vector<uint8_t> a(bytes, 1), b(bytes, 2);
    int fill = 0;
    for (auto _ : state) {
        std::memset(a.data(), ++fill & 0xFF, bytes);
        std::memcpy(b.data(), a.data(), bytes);
        benchmark::DoNotOptimize(b.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes) * 2);
}
BENCHMARK(BM_MemsetMemcpyFrame)->Args({640, 480})->Args({1920, 1080})->Unit(benchmark::kMicrosecond);

// The pixels the saver asks for at 640x480 with 250 desktops, moved by plain memset and
// memcpy with no GDI in between: the whole frame filled black, 250 pictures of 58x58 (from 4
// distinct ones, as the saver has) copied row by row at positions that drift by a pixel a
// frame, and the frame copied to a window buffer once. Labels are left out. This is the floor
// under BM_SaverFrame for the same case, against the same yardstick. The second case leaves
// the fill out too (its frames are wrong): the most that skipping the black fill could save.
// The third leaves out the copy to the window, which the frame no longer makes (the window
// shares the frame bitmap's pixels): the floor of the frame as it is composed now.
void BM_FramePixelFloor(benchmark::State& state) {
    const int width = static_cast<int>(state.range(0));
    const int height = static_cast<int>(state.range(1));
    const int icons = static_cast<int>(state.range(2));
    const bool fill = state.range(3) != 0;
    const bool transfer = state.range(4) != 0;
    constexpr int kSide = 58;
    const size_t pixels = static_cast<size_t>(width) * height;
    std::vector<uint32_t> frame(pixels), window(pixels);
    std::vector<std::vector<uint32_t>> pictures(4, std::vector<uint32_t>(kSide * kSide));
    for (size_t p = 0; p < pictures.size(); ++p) std::fill(pictures[p].begin(), pictures[p].end(), 0x101010u * (p + 1));
    struct Icon {
        int x, y, dx, dy;
    };
    std::vector<Icon> table;
    for (int i = 0; i < icons; ++i) {
        table.push_back({(i * 37) % (width - kSide), (i * 53) % (height - kSide), (i & 1) ? 1 : -1, (i & 2) ? 1 : -1});
    }
    double memoryUs = MemoryFrameMicroseconds(width, height);
    double start = ThreadMicroseconds();
    for (auto _ : state) {
        if (fill) std::memset(frame.data(), 0, pixels * sizeof(uint32_t));
        for (size_t i = 0; i < table.size(); ++i) {
            Icon& icon = table[i];
            icon.x += icon.dx;
            if (icon.x < 0 || icon.x > width - kSide) {
                icon.dx = -icon.dx;
                icon.x = std::clamp(icon.x, 0, width - kSide);
            }
            icon.y += icon.dy;
            if (icon.y < 0 || icon.y > height - kSide) {
                icon.dy = -icon.dy;
                icon.y = std::clamp(icon.y, 0, height - kSide);
            }
            const uint32_t* from = pictures[i % pictures.size()].data();
            for (int row = 0; row < kSide; ++row) {
                std::memcpy(&frame[static_cast<size_t>(icon.y + row) * width + icon.x], from + row * kSide,
                            kSide * sizeof(uint32_t));
            }
        }
        if (transfer) std::memcpy(window.data(), frame.data(), pixels * sizeof(uint32_t));
        benchmark::DoNotOptimize(frame.data());
        benchmark::DoNotOptimize(window.data());
        benchmark::ClobberMemory();
    }
    double frameUs = (ThreadMicroseconds() - start) / static_cast<double>(state.iterations());
    state.counters["frame_us"] = frameUs;
    state.counters["memset_memcpy_us"] = memoryUs;
    state.counters["ratio"] = frameUs / memoryUs;
}
BENCHMARK(BM_FramePixelFloor)
    ->Args({640, 480, 250, 1, 1})
    ->Args({640, 480, 250, 0, 1})
    ->Args({640, 480, 250, 1, 0})
    ->Unit(benchmark::kMicrosecond)
    ->MinTime(1.0);

}  // namespace

BENCHMARK_MAIN();

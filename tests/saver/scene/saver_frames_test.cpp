// The saver's frames with damage tracking against the straightforward full-frame reference
// (every fill, transfer and presentation over the whole screen): for a table of scenes the
// screen after every frame must be the same, pixel for pixel.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/temp_folder.h"
#include "dwtest.h"
#include "host/host.h"
#include "scene/scene.h"
#include "platform/video/damage.h"
#include "win16.h"

namespace {

// Every scene is drawn at this size, and the pixel test at the end relies on it to turn an index
// back into a position.
constexpr int kWidth = 640;
constexpr int kHeight = 480;
// Marks and balloons start with 200 ms and 400 ms left, so the frames have to span those times if
// their removal is to be compared as well.
constexpr int kFrames = 14;

// Start position and step of one icon, before RunScene fits it to the picture size. The two flags
// default to off, so a scene names them only where it needs them.
struct Icon {
    int x, y, dx, dy;
    bool hit = false;      // a hit marker that goes away after a few frames
    bool balloon = false;  // a message balloon that goes away after a few frames
};

// One row of the table. The name appears in failure messages; banner and note switch on the two
// elements that are not icons.
struct Scene {
    const char* name;
    bool banner;
    std::vector<Icon> icons;
    bool note;
};

// Everything follows from the index, with no random numbers, so the reference and the tracked run
// get the same icons. Index 7 starts at (679 % 580, 427 % 420) = (99, 7), moves by (1, 1) and
// carries a hit mark but no balloon; index 0 carries both.
std::vector<Icon> ManyIcons(int count) {
    std::vector<Icon> icons;
    for (int i = 0; i < count; ++i) {
        icons.push_back({(i * 97) % (kWidth - 60), (i * 61) % (kHeight - 60), i % 2 ? 1 : -1, i % 3 ? 1 : -1,
                         i % 7 == 0, i % 11 == 0});
    }
    return icons;
}

// Built on the first call and kept, so both runs of a scene read the same object.
const std::vector<Scene>& Scenes() {
    static const std::vector<Scene> scenes = {
        {"empty", false, {}, false},
        {"banner", true, {}, false},
        {"5 icons", false, ManyIcons(5), false},
        {"250 icons", false, ManyIcons(250), false},
        {"a note in flight", false, ManyIcons(5), true},
        {"hit markers", false, {{100, 100, 1, 1, true}, {300, 200, -1, 1, true}, {500, 50, 1, -1, true}}, false},
        // Icons in the corners and on the edges: their balloons hang over the screen's edges.
        {"balloons at the edges",
         false,
         {{0, 0, -1, -1, false, true},
          {kWidth - 1, 0, 1, -1, false, true},
          {0, kHeight - 1, -1, 1, false, true},
          {kWidth - 1, kHeight - 1, 1, 1, false, true},
          {kWidth / 2, 0, 1, -1, false, true},
          {kWidth / 2, kHeight - 1, 1, 1, true, true}},
         false},
    };
    return scenes;
}

// Leaves every message to the default handling, so the scene is drawn only by the direct
// ComposeFrame calls.
LRESULT CALLBACK PlainProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProc(hwnd, message, wParam, lParam);
}

// Empties the queue and returns at once when nothing is waiting, so a run never blocks on a
// message.
void Pump() {
    MSG msg;
    while (PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) DispatchMessage(&msg);
}

// Runs `scene` for kFrames frames on a fresh platform and gives back the screen after each.
std::vector<std::vector<uint32_t>> RunScene(const Scene& scene, const std::string& windows) {
    // Has to come first: the window class, the window and the pictures below all use this
    // instance.
    hMainInstance = dwtest::StartPlatform(windows, kWidth, kHeight);
    // A fixed start time instead of the real clock gives both runs of a scene the same tick
    // values.
    DWORD now = 500000;
    dwtest::SetTickCount(now);
    WNDCLASS wc{};
    wc.lpfnWndProc = PlainProc;
    wc.hInstance = hMainInstance;
    wc.hbrBackground = (HBRUSH)GetStockObject(BLACK_BRUSH);
    wc.lpszClassName = "FrameTest";
    RegisterClass(&wc);
    // A popup without a border covers the screen from (0, 0), so window and screen coordinates
    // agree.
    HWND hwnd = CreateWindowEx(WS_EX_TOPMOST, "FrameTest", "", WS_POPUP | WS_VISIBLE, 0, 0, kWidth, kHeight, 0, 0,
                               hMainInstance, NULL);
    // Messages left by creating and showing the window are handled here, before the first frame is
    // composed.
    Pump();

    // The scene as the saver's creation and rebuild leave it, set up directly.
    sceneResources = SceneResources{};
    const char* pictures[DESKTOP_PICTURES] = {"CardData", "Notes", "Phone", "Chat"};
    for (int i = 0; i < DESKTOP_PICTURES; ++i)
        sceneResources.desktopPictures[i] = LoadBitmap(hMainInstance, pictures[i]);
    sceneResources.notePicture = LoadBitmap(hMainInstance, "Note");
    sceneResources.balloonPicture = LoadBitmap(hMainInstance, "InfoWindow");
    sceneResources.bannerPicture = LoadBitmap(hMainInstance, "Advertise");
    auto size = [](HBITMAP picture) {
        BITMAP bm{};
        GetObject(picture, sizeof(bm), &bm);
        return PictureSize{bm.bmWidth, bm.bmHeight};
    };
    // The first desktop picture stands for the size of all of them; the clamping of the icon
    // positions below uses it too.
    sceneResources.iconSize = size(sceneResources.desktopPictures[0]);
    sceneResources.noteSize = size(sceneResources.notePicture);
    sceneResources.balloonSize = size(sceneResources.balloonPicture);
    sceneResources.bannerSize = size(sceneResources.bannerPicture);
    LOGFONT lf{};
    // A positive height asks for the height of the character cell, not of the characters alone.
    lf.lfHeight = 10;
    lf.lfWeight = FW_NORMAL;
    lf.lfPitchAndFamily = VARIABLE_PITCH | FF_SWISS;
    lstrcpy(lf.lfFaceName, "MS Sans Serif");
    sceneResources.labelFont = CreateFontIndirect(&lf);
    GetWindowRect(hwnd, &sceneResources.windowRect);

    sceneClock = SceneClock{};
    sceneClock.lastCheckTime = sceneClock.lastSendTime = now;
    sceneClock.checkInterval = sceneClock.sendInterval = 0x7FFFFFFF;  // no clock fires
    sceneClock.bannerShown = scene.banner;
    // The table is global, so it is emptied before the icons of this scene are added.
    desktopTable.count = 0;
    const PictureSize icon = sceneResources.iconSize;
    for (size_t i = 0; i < scene.icons.size(); ++i) {
        const Icon& c = scene.icons[i];
        // The index is not checked here: a scene must have no more icons than the table holds. The
        // largest one has 250.
        DesktopIcon& d = desktopTable.icons[desktopTable.count++];
        d = DesktopIcon{};
        // Pulls an icon back until its picture lies wholly on the screen. With a picture 32 pixels
        // wide, a start at x = 639 becomes 608; smaller positions stay as they are.
        d.x = static_cast<int16_t>(std::min(c.x, kWidth - icon.cx));
        d.y = static_cast<int16_t>(std::min(c.y, kHeight - icon.cy));
        d.dx = static_cast<int16_t>(c.dx);
        d.dy = static_cast<int16_t>(c.dy);
        // The pictures are dealt out in turn, starting again after DESKTOP_PICTURES icons.
        d.picture = sceneResources.desktopPictures[i % DESKTOP_PICTURES];
        char label[LABEL_SIZE];
        // Index 4 gives "SIM004 (5)", so each icon in a scene has a label of its own.
        wsprintf(label, "SIM%03d (%d)", static_cast<int>(i), static_cast<int>(i) + 1);
        d.labelText = AllocTextBlock(label);
        d.hitMarked = c.hit;
        // Backdated so that the mark has 200 ms left, which lets it vanish while frames are being
        // captured.
        d.hitTime = now - HIT_MARK_TIME + 200;
        d.messageShown = c.balloon;
        // The same for the balloon, with 400 ms left, so that marks and balloons run out at
        // different times.
        d.messageTime = now - MESSAGE_SHOW_TIME + 400;
        if (c.balloon) d.messageText = AllocTextBlock("Lunch at noon?");
    }
    noteFlight = NoteFlight{};
    if (scene.note) {
        noteFlight.inFlight = TRUE;
        noteFlight.x = 20;
        noteFlight.y = 30;
        noteFlight.dx = 9;
        noteFlight.dy = 7;
        noteFlight.launchTime = now;
    }

    std::vector<std::vector<uint32_t>> frames;
    for (int frame = 0; frame < kFrames; ++frame) {
        // The clock moves before the frame is composed, so frame 0 already shows the scene one
        // timer period after its setup.
        now += SCENE_TIMER_PERIOD;
        dwtest::SetTickCount(now);
        // Called directly with the arguments of a timer message; no real timer runs, so the number
        // and timing of the frames are exact.
        ComposeFrame(hwnd, WM_TIMER, SCENE_TIMER_ID, 0);
        // Whatever the frame left in the queue is handled before the screen is captured.
        Pump();
        frames.push_back(dwtest::CaptureScreen().pixels);
    }

    // The texts go first, while the count still tells which entries are in use.
    ReleaseDesktopTexts();
    desktopTable.count = 0;
    DestroyWindow(hwnd);
    for (HBITMAP& b : sceneResources.desktopPictures) DeleteObject(b);
    DeleteObject(sceneResources.notePicture);
    DeleteObject(sceneResources.balloonPicture);
    DeleteObject(sceneResources.bannerPicture);
    DeleteObject(sceneResources.labelFont);
    // Stopped only after the window, pictures and font are gone, since deleting them goes through
    // the platform.
    dwtest::StopPlatform();
    dwtest::UseRealClock();
    return frames;
}

class SaverFrames : public ::testing::Test {
protected:
    // The switch outlives a test, and each reference run turns it off; this puts it back on
    // however the test ended.
    void TearDown() override { dw::video::SetDamageTracking(true); }
    testsupport::TempFolder folder{"dwframes"};
    const std::string& windows = folder.path();
};

// Runs each scene twice from the same start, first with tracking off and then with it on, and
// compares the captured screens frame by frame.
TEST_F(SaverFrames, EveryFrameIsPixelIdenticalToTheFullFrameReference) {
    for (const Scene& scene : Scenes()) {
        dw::video::SetDamageTracking(false);
        const auto reference = RunScene(scene, windows);
        dw::video::SetDamageTracking(true);
        const auto tracked = RunScene(scene, windows);
        ASSERT_EQ(tracked.size(), reference.size());
        for (size_t f = 0; f < tracked.size(); ++f) {
            ASSERT_EQ(tracked[f].size(), static_cast<size_t>(kWidth * kHeight)) << scene.name;
            size_t differ = 0, first = 0;
            for (size_t p = 0; p < tracked[f].size(); ++p) {
                // The count goes up only for differing pixels, and the first of them leaves its
                // index in `first`. Index 1285 is reported as (1285 % 640, 1285 / 640) = (5, 2).
                if (tracked[f][p] != reference[f][p] && differ++ == 0) first = p;
            }
            EXPECT_EQ(differ, 0u) << scene.name << ", frame " << f << ": first at (" << first % kWidth << ", "
                                  << first / kWidth << ")";
        }
    }
}

}  // namespace

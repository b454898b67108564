/*
 * Drives the screen that keeps its frame in memory, feeding it layers and injected input and
 * reading back pixels, events, the pointer and counters. Injected events form a queue that
 * pollInput empties, while waitForInput sleeps until input or a wake arrives. The last test goes
 * through VideoState instead, whose lifetime decides whether the global functions for input and
 * beeps have a screen to reach.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <thread>

#include "platform/video/headless_screen.h"
#include "platform/video/startup.h"
#include "platform/video/video_state.h"

namespace dw::video {
namespace {

using Kind = InputEvent::Kind;

ScreenConfig Headless(int width = 64, int height = 48) {
    ScreenConfig config;
    config.backend = "headless";
    config.width = width;
    config.height = height;
    return config;
}

InputEvent Key(int virtualKey) {
    InputEvent event;
    event.kind = Kind::KeyDown;
    event.virtualKey = virtualKey;
    return event;
}

TEST(HeadlessScreen, StartsAsTheDesktopAndPresentsLayers) {
    HeadlessScreen screen(Headless(8, 4));
    EXPECT_EQ(screen.width(), 8);
    EXPECT_EQ(screen.height(), 4);
    EXPECT_EQ(screen.frame().row(3)[7], kDesktopColor);
    Surface window(2, 2);
    std::fill_n(window.pixels(), 4, 0xABCDEFu);
    // At (7,3) on an 8 by 4 screen only the top left pixel of the window is visible, and the rest
    // is clipped.
    screen.present({{&window, 7, 3}});
    EXPECT_EQ(screen.frame().row(3)[7], 0xABCDEFu);
    EXPECT_EQ(screen.frame().row(2)[7], kDesktopColor);
}

TEST(HeadlessScreen, InjectedInputComesOutInOrder) {
    HeadlessScreen screen(Headless());
    InputEvent event;
    EXPECT_FALSE(screen.pollInput(event));
    screen.injectInput(Key('A'));
    screen.injectInput(Key('B'));
    ASSERT_TRUE(screen.pollInput(event));
    EXPECT_EQ(event.virtualKey, 'A');
    ASSERT_TRUE(screen.pollInput(event));
    EXPECT_EQ(event.virtualKey, 'B');
    EXPECT_FALSE(screen.pollInput(event));
}

TEST(HeadlessScreen, WaitEndsOnInputFromAnotherThreadOrOnWake) {
    HeadlessScreen screen(Headless());
    {
        // The thread is joined at the end of the block. Whether it injects before or after the
        // wait begins, the wait must end.
        std::jthread injector([&] { screen.injectInput(Key('Q')); });
        screen.waitForInput(-1);  // would hang forever if the injection did not end it
    }
    InputEvent event;
    ASSERT_TRUE(screen.pollInput(event));
    EXPECT_EQ(event.virtualKey, 'Q');
    {
        std::jthread waker([&] { screen.wake(); });
        screen.waitForInput(-1);
    }
    // A wake that comes before the wait is not lost.
    screen.wake();
    screen.waitForInput(-1);
    // ... and is used up by that wait: the next one runs to its timeout.
    const auto start = std::chrono::steady_clock::now();
    screen.waitForInput(20);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(20));
    // A wake ends a wait but puts no event in the queue.
    EXPECT_FALSE(screen.pollInput(event));
}

TEST(HeadlessScreen, PointerFollowsMouseInputAndWarpsAreSeenAsMoves) {
    HeadlessScreen screen(Headless(64, 48));
    int x = -1;
    int y = -1;
    InputEvent move;
    move.kind = Kind::MouseMove;
    move.x = 10;
    move.y = 20;
    screen.injectInput(move);
    // The position changes as soon as the move is injected, before anyone has polled the event.
    screen.cursorPosition(x, y);
    EXPECT_EQ(std::pair(x, y), std::pair(10, 20));

    InputEvent event;
    // Takes the injected move off the queue, so that the next event polled is the one made by the
    // warp.
    ASSERT_TRUE(screen.pollInput(event));
    screen.warpCursor(100, -5);  // clipped to the screen
    screen.cursorPosition(x, y);
    // The screen is 64 by 48, so x = 100 becomes 63, the last column, and y = -5 becomes 0.
    EXPECT_EQ(std::pair(x, y), std::pair(63, 0));
    ASSERT_TRUE(screen.pollInput(event));
    EXPECT_EQ(event.kind, Kind::MouseMove);
    EXPECT_EQ(std::pair(event.x, event.y), std::pair(63, 0));
}

TEST(HeadlessScreen, CountsBeepsAndKeepsCursorAndTopmostState) {
    HeadlessScreen screen(Headless());
    screen.beep();
    screen.beep();
    EXPECT_EQ(screen.beepCount(), 2u);
    EXPECT_TRUE(screen.cursorVisible());
    screen.showCursor(false);
    EXPECT_FALSE(screen.cursorVisible());
    screen.setAlwaysOnTop(true);
    EXPECT_TRUE(screen.alwaysOnTop());
}

TEST(ScreenRegistry, TheVideoStateMakesTheScreenThatInputAndBeepsReach) {
    ScreenConfig config = Headless(32, 16);
    config.backend = "sdl";
    // Without a usable display the sdl screen cannot open and the headless one stands in.
    const char* display = std::getenv("DISPLAY");
    // A copy, because the setenv below may invalidate the pointer that getenv returned.
    std::string saved = display ? display : "";
    setenv("DISPLAY", ":32767", 1);
    // Holds SDL to X11, so it cannot open a window through another driver while DISPLAY is
    // unusable.
    setenv("SDL_VIDEODRIVER", "x11", 1);
    auto state = std::make_unique<VideoState>(config);
    // The variables matter only while the state is built. DISPLAY is put back before the first
    // ASSERT, which could leave the test early and spoil the environment for later ones.
    if (display) setenv("DISPLAY", saved.c_str(), 1);
    else unsetenv("DISPLAY");
    unsetenv("SDL_VIDEODRIVER");

    ASSERT_NE(TheScreen(), nullptr);
    EXPECT_NE(dynamic_cast<HeadlessScreen*>(TheScreen()), nullptr);
    // The fallback screen keeps the configured size, 32 by 16, and not a default.
    EXPECT_EQ(TheScreen()->width(), 32);
    InjectInput(Key(0x70));
    InputEvent event;
    ASSERT_TRUE(TheScreen()->pollInput(event));
    EXPECT_EQ(event.virtualKey, 0x70);
    TheScreen()->beep();
    EXPECT_EQ(BeepCount(), 1u);
    // Destroying the state takes the screen away, and the beep count reads 0 again.
    state.reset();
    EXPECT_EQ(TheScreen(), nullptr);
    EXPECT_EQ(BeepCount(), 0u);
    InjectInput(Key('A'));  // no screen: dropped, not a crash
}

}  // namespace
}  // namespace dw::video

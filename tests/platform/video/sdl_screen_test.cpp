// The sdl screen in a real X server: what it shows, and the input it gets from X.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <thread>

#include "tests/support/temp_folder.h"
#include "tests/support/wait_for.h"
#include "tests/support/x_server.h"
#include "platform/video/png_file.h"
#include "platform/video/sdl_screen.h"
#include "win16/user.h"

namespace dw::video {
namespace {

using Clock = std::chrono::steady_clock;
using Kind = InputEvent::Kind;

// Sets an environment variable for the test's lifetime, then puts the old value back.
class ScopedEnv {
public:
    // A null value unsets the variable. The name is kept as a pointer, so it must outlive this
    // object; the string literals used here do.
    ScopedEnv(const char* name, const char* value) : name_(name) {
        // The old value is copied before setenv runs, since the text getenv points to may change
        // or go away with the variable.
        if (const char* old = std::getenv(name)) old_ = old;
        if (value) setenv(name, value, 1);
        else unsetenv(name);
    }
    ~ScopedEnv() {
        // A variable that did not exist before is removed again rather than left set to an empty
        // string, which programs can tell apart.
        if (old_) setenv(name_, old_->c_str(), 1);
        else unsetenv(name_);
    }

private:
    const char* name_;
    std::optional<std::string> old_;
};

// Each test gets an X server of its own, and the environment points SDL at it before the test
// calls Open. Input is sent with xdotool and read back through the screen's queue; output is read
// back from the server's root window, so the checks do not rest on what the screen says of itself.
class SdlScreenTest : public ::testing::Test {
protected:
    static constexpr int kRootWidth = 1024;
    static constexpr int kRootHeight = 768;

    void SetUp() override {
        std::string why;
        server_ = testsupport::XServer::Start(kRootWidth, kRootHeight, folder_.file("x.log"), why);
        // Skipping in SetUp keeps the test body from running, but TearDown still runs, so it must
        // cope with a missing server and screen.
        if (!server_) GTEST_SKIP() << "the sdl screen is not tested: " << why;
        env_.emplace_back(std::make_unique<ScopedEnv>("DISPLAY", server_->display().c_str()));
        // Without a Wayland display and with the driver named below, SDL cannot end up on the
        // developer's own desktop session instead of the test server.
        env_.emplace_back(std::make_unique<ScopedEnv>("WAYLAND_DISPLAY", nullptr));
        env_.emplace_back(std::make_unique<ScopedEnv>("SDL_VIDEODRIVER", "x11"));
    }
    void TearDown() override {
        // The screen goes first, while the server it is connected to still runs. The server goes
        // last, after the variables that name it are restored.
        screen_.reset();
        env_.clear();
        server_.reset();
    }

    // Returns void because ASSERT_TRUE leaves the function it stands in with a plain return. SDL
    // finds its display through the environment, so SetUp must have run first.
    void Open(const ScreenConfig& config) {
        std::string error;
        screen_ = SdlScreen::Open(config, error);
        ASSERT_TRUE(screen_) << error;
    }

    // Takes input until `wanted` has been seen, for at most ten seconds; returns all taken.
    std::vector<InputEvent> InputUntil(const std::function<bool(const InputEvent&)>& wanted) {
        std::vector<InputEvent> taken;
        const auto deadline = Clock::now() + std::chrono::seconds(10);
        while (Clock::now() < deadline) {
            InputEvent event;
            // The queue is emptied before each wait. The wanted event ends the search at once, so
            // it is the last one in the result, and events behind it stay queued for the next
            // call.
            while (screen_->pollInput(event)) {
                taken.push_back(event);
                if (wanted(event)) return taken;
            }
            // The short wait lets the loop look at the deadline again even when no input comes.
            screen_->waitForInput(100);
        }
        // This failure does not stop the test, so the checks that follow still run on whatever was
        // taken.
        ADD_FAILURE() << "the wanted input did not come; " << taken.size() << " other events came";
        return taken;
    }

    int Xdotool(std::vector<std::string> args) { return server_->xdotool(std::move(args)); }

    // The X server's root window, taken again until `wanted` holds of it, for at most ten seconds.
    std::optional<Picture> RootUntil(const std::function<bool(const Picture&)>& wanted) {
        // Holds the newest screenshot, also one that did not satisfy `wanted`. After a timeout the
        // caller's checks then report the pixels that were really there; it is empty if the last
        // screenshot could not be taken.
        std::optional<Picture> root;
        testsupport::WaitFor(
            [&] {
                root = server_->screenshot(folder_.file("root.png"));
                return root && wanted(*root);
            },
            10000);
        return root;
    }

    // Members are destroyed in reverse order, so the folder outlives the server that has its log
    // there.
    testsupport::TempFolder folder_{"dw-video"};
    std::unique_ptr<testsupport::XServer> server_;
    std::vector<std::unique_ptr<ScopedEnv>> env_;
    std::unique_ptr<SdlScreen> screen_;
};

// No size is given, which leaves the screen to take that of the display.
ScreenConfig FullScreen() {
    ScreenConfig config;
    config.backend = "sdl";
    return config;
}

TEST_F(SdlScreenTest, FullScreenCoversTheDisplayAndShowsThePresentedFrame) {
    if (testsupport::Which("import").empty()) GTEST_SKIP() << "ImageMagick's import is not installed";
    Open(FullScreen());
    EXPECT_EQ(screen_->width(), kRootWidth);
    EXPECT_EQ(screen_->height(), kRootHeight);
    int windowWidth = 0;
    int windowHeight = 0;
    screen_->windowSize(windowWidth, windowHeight);
    EXPECT_EQ(windowWidth, kRootWidth);
    EXPECT_EQ(windowHeight, kRootHeight);

    Surface red(100, 50), blue(50, 100);
    std::fill_n(red.pixels(), 100 * 50, 0xFF0000u);
    std::fill_n(blue.pixels(), 50 * 100, 0x0000FFu);
    // Red covers columns 10 to 109 and rows 20 to 69. Blue starts at (1000, 700) and would reach
    // (1049, 799), so it is cut off at the display's edge and must not wrap round or fail.
    screen_->present({{&red, 10, 20}, {&blue, 1000, 700}});

    // What the X server shows, read back from its root window.
    const std::optional<Picture> root =
        RootUntil([](const Picture& shot) { return shot.pixels[30 * kRootWidth + 30] == 0xFF0000u; });
    ASSERT_TRUE(root);
    ASSERT_EQ(root->width, kRootWidth);
    ASSERT_EQ(root->height, kRootHeight);
    auto at = [&](int x, int y) { return root->pixels[static_cast<size_t>(y) * kRootWidth + x]; };
    EXPECT_EQ(at(0, 0), kDesktopColor);
    EXPECT_EQ(at(30, 30), 0xFF0000u);
    // The last red pixel and its right neighbour together pin the layer's edge; the pair at
    // columns 1023 and 999 does the same for the clipped blue one.
    EXPECT_EQ(at(109, 69), 0xFF0000u);
    EXPECT_EQ(at(110, 69), kDesktopColor);
    EXPECT_EQ(at(1023, 767), 0x0000FFu);
    EXPECT_EQ(at(999, 767), kDesktopColor);
    EXPECT_EQ(at(512, 400), kDesktopColor);
}

// The saver's window lets the session go idle, even when the environment asks SDL otherwise.
TEST_F(SdlScreenTest, TheSessionsIdleIsNotInhibited) {
    // Set before Open, because SDL must find the request in place when its video part starts. The
    // value "0" asks SDL to keep the screen saver off, and the screen has to override that.
    ScopedEnv askedToInhibit("SDL_VIDEO_ALLOW_SCREENSAVER", "0");
    Open(FullScreen());
    EXPECT_EQ(SDL_IsScreenSaverEnabled(), SDL_TRUE);
}

// Only the changed rectangle goes to the window the second time; the window must show the
// change and keep the rest.
TEST_F(SdlScreenTest, APresentOfAChangedRectangleShowsItAndKeepsTheRest) {
    if (testsupport::Which("import").empty()) GTEST_SKIP() << "ImageMagick's import is not installed";
    Open(FullScreen());
    Surface red(100, 50);
    red.fill(red.bounds(), 0xFF0000u);
    // The layer points to the surface, so the second present of the same list sees the pixels
    // changed in between.
    const std::vector<Layer> layers{{&red, 10, 20}};
    screen_->present(layers);
    // Right and bottom are exclusive: the fill covers surface pixels 0 to 9, which is (10, 20) to
    // (19, 29) on the screen. That is why (19, 29) must be green and (20, 29) still red.
    red.fill({0, 0, 10, 10}, 0x00FF00u);
    screen_->present(layers);

    const std::optional<Picture> root =
        RootUntil([](const Picture& shot) { return shot.pixels[25 * kRootWidth + 15] == 0x00FF00u; });
    ASSERT_TRUE(root);
    auto at = [&](int x, int y) { return root->pixels[static_cast<size_t>(y) * kRootWidth + x]; };
    EXPECT_EQ(at(15, 25), 0x00FF00u);
    EXPECT_EQ(at(19, 29), 0x00FF00u);
    EXPECT_EQ(at(20, 29), 0xFF0000u);
    EXPECT_EQ(at(109, 69), 0xFF0000u);
    EXPECT_EQ(at(0, 0), kDesktopColor);
    EXPECT_EQ(at(512, 400), kDesktopColor);
}

TEST_F(SdlScreenTest, KeysTextAndThePointerArriveAsWindowsInput) {
    if (testsupport::Which("xdotool").empty()) GTEST_SKIP() << "xdotool is not installed";
    Open(FullScreen());

    ASSERT_EQ(Xdotool({"key", "a"}), 0);
    // Waiting for the release means that the press and the typed character, which come before it,
    // are already in the list.
    auto taken = InputUntil([](const InputEvent& e) { return e.kind == Kind::KeyUp && e.virtualKey == 'A'; });
    // `taken` is captured by reference, so this same helper looks at the new batch after each
    // later assignment.
    auto has = [&](Kind kind, auto&& test) {
        return std::any_of(taken.begin(), taken.end(), [&](const InputEvent& e) { return e.kind == kind && test(e); });
    };
    EXPECT_TRUE(has(Kind::KeyDown, [](const InputEvent& e) { return e.virtualKey == 'A' && !e.shift; }));
    EXPECT_TRUE(has(Kind::Character, [](const InputEvent& e) { return e.character == 'a'; }));

    ASSERT_EQ(Xdotool({"key", "shift+Return"}), 0);
    taken = InputUntil([](const InputEvent& e) { return e.kind == Kind::KeyUp && e.virtualKey == VK_RETURN; });
    EXPECT_TRUE(has(Kind::KeyDown, [](const InputEvent& e) { return e.virtualKey == VK_SHIFT; }));
    EXPECT_TRUE(has(Kind::KeyDown, [](const InputEvent& e) { return e.virtualKey == VK_RETURN && e.shift; }));
    EXPECT_TRUE(has(Kind::Character, [](const InputEvent& e) { return e.character == '\r'; }));

    ASSERT_EQ(Xdotool({"mousemove", "200", "300"}), 0);
    // The full-screen window has the display's size, so root coordinates and screen coordinates
    // are the same numbers.
    InputUntil([](const InputEvent& e) { return e.kind == Kind::MouseMove && e.x == 200 && e.y == 300; });
    int x = 0;
    int y = 0;
    screen_->cursorPosition(x, y);
    EXPECT_EQ(std::pair(x, y), std::pair(200, 300));

    // X button 3 is the right one and arrives as button 1. The two clicks come 50 ms apart, close
    // enough to pair: the first press must be a plain one and the second must carry doubleClick.
    ASSERT_EQ(Xdotool({"click", "--repeat", "2", "--delay", "50", "3"}), 0);
    taken = InputUntil([](const InputEvent& e) { return e.kind == Kind::ButtonDown && e.doubleClick; });
    EXPECT_TRUE(has(Kind::ButtonDown,
                    [](const InputEvent& e) { return e.button == 1 && !e.doubleClick && e.x == 200 && e.y == 300; }));

    // Moving the pointer from the program must also come back as ordinary mouse input.
    screen_->warpCursor(40, 50);
    InputUntil([](const InputEvent& e) { return e.kind == Kind::MouseMove && e.x == 40 && e.y == 50; });
}

TEST_F(SdlScreenTest, WaitEndsOnWakeAndInjectedInputFromOtherThreads) {
    Open(FullScreen());
    {
        // The thread may call wake before the wait below has begun, so a wake must be remembered
        // until the next wait; a lost one would leave the test hanging. The jthread joins at the
        // end of the block, while the screen still exists.
        std::jthread waker([&] { screen_->wake(); });
        screen_->waitForInput(-1);
    }
    InputEvent event;
    event.kind = Kind::KeyDown;
    event.virtualKey = VK_ESCAPE;
    {
        // The thread reads `event` by reference, which holds because it is joined before `event`
        // goes out of scope.
        std::jthread injector([&] { screen_->injectInput(event); });
        auto taken = InputUntil([](const InputEvent& e) { return e.virtualKey == VK_ESCAPE; });
        EXPECT_EQ(taken.back().kind, Kind::KeyDown);
    }
}

TEST_F(SdlScreenTest, GivenSizeOpensAWindowOfThatSize) {
    ScreenConfig config;
    config.backend = "sdl";
    config.width = 320;
    config.height = 200;
    config.sizeGiven = true;
    Open(config);
    EXPECT_EQ(screen_->width(), 320);
    EXPECT_EQ(screen_->height(), 200);
    int windowWidth = 0;
    int windowHeight = 0;
    screen_->windowSize(windowWidth, windowHeight);
    EXPECT_EQ(windowWidth, 320);
    EXPECT_EQ(windowHeight, 200);
    // No sound device under Xvfb: the beep is silent but counted, and never fails.
    screen_->beep();
    screen_->beep();
    // Both calls must be counted, even with nothing to play them on.
    EXPECT_EQ(screen_->beepCount(), 2u);
    screen_->showCursor(false);
    EXPECT_FALSE(screen_->cursorVisible());
    screen_->showCursor(true);
    EXPECT_TRUE(screen_->cursorVisible());
}

}  // namespace
}  // namespace dw::video

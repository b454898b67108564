// The saver as a module of a screen-saver framework: it draws into the window it is given, at
// that window's size, leaves input to the framework (no dismissal, no prompt), and ends on
// SIGTERM and when the window goes away.
#include <signal.h>

#include "desktop_fixture.h"
#include "platform/video/png_file.h"

namespace desktop {
namespace {

class ModuleTest : public DesktopTest {
protected:
    void SetUp() override {
        DesktopTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        if (Which("import").empty()) GTEST_SKIP() << "ImageMagick's import is not installed";
        LogIn();
        // Logged out as nwlogout leaves it: the network set up, no login state.
        if (!loggedIn()) std::filesystem::remove(windows_ + "/NWSHELL.DAT");
        Protect(true);  // a prompt would show, were the module to ask for one
    }
    virtual bool loggedIn() const { return true; }
    // The share of black pixels in the part of `window` from (left, top) to (right, bottom).
    double BlackShare(const std::string& window, int left, int top, int right, int bottom) {
        const std::string path = file("window.png");
        ::unlink(path.c_str());
        if (x_->run({Which("import"), "-window", window, "png:" + path}) != 0) return 0;
        const auto picture = dw::video::ReadPng(path);
        if (!picture) return 0;
        int black = 0;
        int all = 0;
        for (int y = top; y < std::min(bottom, picture->height); ++y)
            for (int x = left; x < std::min(right, picture->width); ++x) {
                ++all;
                if (picture->pixels[static_cast<size_t>(y) * picture->width + x] == 0) ++black;
            }
        return all ? static_cast<double>(black) / all : 0;
    }
    // A sum over the pixels of `window` now, 0 when it cannot be had.
    uint64_t Fingerprint(const std::string& window) {
        const std::string path = file("print.png");
        ::unlink(path.c_str());
        if (x_->run({Which("import"), "-window", window, "png:" + path}) != 0) return 0;
        const auto picture = dw::video::ReadPng(path);
        if (!picture) return 0;
        uint64_t sum = 0;
        for (size_t i = 0; i < picture->pixels.size(); ++i) sum = sum * 1099511628211ull + picture->pixels[i];
        return sum;
    }
    // Whether the picture in `window` moves on (a frozen module shows one frame forever).
    bool Moving(const std::string& window) {
        const uint64_t first = Fingerprint(window);
        return testsupport::WaitFor(
            [&] {
                const uint64_t now = Fingerprint(window);
                return now != 0 && now != first;
            },
            kBound);
    }
    // The module's black scene covers most of the area (the witness's window is white).
    bool Drawn(const std::string& window, int left, int top, int right, int bottom) {
        return testsupport::WaitFor([&] { return BlackShare(window, left, top, right, bottom) > 0.8; }, kBound);
    }
};

struct Way {
    const char* name;
    bool root;         // -root: draws into the root window
    bool environment;  // the window comes in XSCREENSAVER_WINDOW
};

class ModuleWayTest : public ModuleTest, public ::testing::WithParamInterface<Way> {};

TEST_P(ModuleWayTest, TheModuleDrawsIntoTheWindowItIsGiven) {
    const Way& w = GetParam();
    std::string target = "root";
    std::vector<std::string> argv{"driftwhorl"};
    std::map<std::string, std::string> env;
    if (w.root) {
        ASSERT_EQ(x_->run({Program("dwxwitness"), "whiteroot"}), 0);
        ASSERT_LT(BlackShare(target, 0, 0, 320, 240), 0.1);
        argv.push_back("-root");
    } else {
        target = ReadyWindow(witness("window", {"window", "320", "240"}, "ready"));
        ASSERT_LT(BlackShare(target, 0, 0, 320, 240), 0.1);
        if (w.environment) {
            argv.push_back("-root");  // as the framework starts it: its window wins over the root
            env["XSCREENSAVER_WINDOW"] = target;
        } else {
            argv.insert(argv.end(), {"-window-id", target});
        }
    }
    Child& module = start("module", argv, env);
    EXPECT_TRUE(Drawn(target, 0, 0, 320, 240)) << module.output();
    EXPECT_TRUE(module.running()) << module.output();
    module.signal(SIGTERM);
    EXPECT_EQ(module.waitExit(kBound), 0) << module.howEnded();
}

INSTANTIATE_TEST_SUITE_P(Ways, ModuleWayTest,
                         ::testing::Values(Way{"window_id", false, false}, Way{"environment", false, true},
                                           Way{"root", true, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ModuleTest, InputIsTheFrameworksAndResizesAreFollowed) {
    Child& window = witness("window", {"window", "320", "240"}, "ready");
    const std::string id = ReadyWindow(window);
    Child& module = start("module", {"driftwhorl", "-window-id", id});
    ASSERT_TRUE(Drawn(id, 0, 0, 320, 240)) << module.output();

    // Keys, clicks and moves over the window: a saver of its own would ask for the password.
    ASSERT_EQ(x_->xdotool({"mousemove", "100", "100", "click", "1", "mousemove", "200", "150"}), 0);
    ASSERT_EQ(x_->xdotool({"type", "abc"}), 0);
    EXPECT_TRUE(x_->run({Program("dwxwitness"), "trygrab"}) == 0) << "the module took the keyboard";

    window.sendLine("resize 480 360");
    ASSERT_TRUE(window.waitOutput("resized"));
    EXPECT_TRUE(Drawn(id, 330, 250, 480, 360)) << "the grown part of the window was not drawn";
    EXPECT_TRUE(module.running()) << module.output();

    const auto asked = Clock::now();
    module.signal(SIGTERM);
    EXPECT_EQ(module.waitExit(kBound), 0) << module.output();
    std::cerr << "the module ended "
              << std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - asked).count()
              << " ms after SIGTERM\n";
}

TEST_F(ModuleTest, TheModuleEndsWhenItsWindowIsDestroyed) {
    Child& window = witness("window", {"window", "320", "240"}, "ready");
    const std::string id = ReadyWindow(window);
    Child& module = start("module", {"driftwhorl", "-window-id", id});
    ASSERT_TRUE(Drawn(id, 0, 0, 320, 240)) << module.output();
    const auto destroyed = Clock::now();
    window.sendLine("destroy");
    EXPECT_EQ(module.waitExit(kBound), 0) << module.output();
    std::cerr << "the module ended "
              << std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - destroyed).count()
              << " ms after its window was destroyed\n";
}

TEST_F(ModuleTest, EveryMonitorsModuleShowsTheSaverOfOneWindowsDirectory) {
    // Two windows as two monitors' framework windows, one module in each, one Windows directory.
    const std::string left = ReadyWindow(witness("left", {"window", "320", "240"}, "ready"));
    const std::string right = ReadyWindow(witness("right", {"window", "200", "150"}, "ready"));
    Child& first = start("first", {"driftwhorl", "-window-id", left});
    ASSERT_TRUE(Drawn(left, 0, 0, 320, 240)) << first.output();
    Child& second = start("second", {"driftwhorl", "-window-id", right});
    EXPECT_TRUE(Drawn(right, 0, 0, 200, 150)) << "the second monitor stayed white";
    // Not only black: the scene's icons and texts come through to the second monitor.
    EXPECT_TRUE(testsupport::WaitFor([&] { return BlackShare(right, 0, 0, 200, 150) < 0.995; }, kBound))
        << "the second monitor shows no scene";
    EXPECT_TRUE(first.running() && second.running()) << first.output() << second.output();
    second.signal(SIGTERM);
    first.signal(SIGTERM);
    EXPECT_EQ(second.waitExit(kBound), 0) << second.howEnded();
    EXPECT_EQ(first.waitExit(kBound), 0) << first.howEnded();
}

// As a framework restarts its modules (cycling, its own timer, a relaunch): a new module
// starts while the old one is still running or ending, shows its frames meanwhile, and runs the
// saver once the old one has gone, round after round, on one monitor's window and the other's.
TEST_F(ModuleTest, ANewModuleTakesOverWhenTheOldOneEnds) {
    const std::string windows[2] = {ReadyWindow(witness("left", {"window", "320", "240"}, "ready")),
                                    ReadyWindow(witness("right", {"window", "200", "150"}, "ready"))};
    Child* owner = &start("module0", {"driftwhorl", "-window-id", windows[0]});
    ASSERT_TRUE(Drawn(windows[0], 0, 0, 320, 240)) << owner->output();
    for (int round = 1; round <= 4; ++round) {
        const std::string& window = windows[round % 2];
        Child& next = start("module" + std::to_string(round), {"driftwhorl", "-window-id", window});
        ASSERT_TRUE(Drawn(window, 0, 0, 100, 100)) << "round " << round << ": " << next.output();
        owner->signal(SIGTERM);
        ASSERT_EQ(owner->waitExit(kBound), 0) << owner->howEnded();
        EXPECT_TRUE(Moving(window)) << "round " << round << ": the new module froze: " << next.output();
        EXPECT_TRUE(next.running()) << next.output();
        owner = &next;
    }
    owner->signal(SIGTERM);
    EXPECT_EQ(owner->waitExit(kBound), 0);
    for (const auto& entry : std::filesystem::directory_iterator(windows_))
        EXPECT_NE(entry.path().filename(), "MODULE.FRM") << "frames were left in the Windows directory";
}

class NotLoggedInModuleTest : public ModuleTest {
protected:
    bool loggedIn() const override { return false; }
};

// Nobody can press a box's OK button in the framework's window: the module draws the text
// alone there, says it once on stderr, and ends when the framework ends it.
TEST_F(NotLoggedInModuleTest, TheMessageIsDrawnInTheWindowAndSaidOnce) {
    const std::string id = ReadyWindow(witness("window", {"window", "320", "240"}, "ready"));
    Child& module = start("module", {"driftwhorl", "-window-id", id});
    ASSERT_TRUE(module.waitOutput("You must be logged on to a file server to use Driftwhorl!")) << module.output();
    // Black with the text's white, and nothing of the teal desktop or a box's grey.
    EXPECT_TRUE(testsupport::WaitFor(
        [&] {
            const double black = BlackShare(id, 0, 0, 320, 240);
            return black > 0.9 && black < 0.999;
        },
        kBound))
        << BlackShare(id, 0, 0, 320, 240);
    EXPECT_TRUE(module.running()) << module.output();
    EXPECT_EQ(CountOf(module.output(), "You must be logged on"), 1) << module.output();
    module.signal(SIGTERM);
    EXPECT_EQ(module.waitExit(kBound), 0) << module.howEnded();
}

TEST_F(ModuleTest, AMalformedOrMissingWindowIsRefused) {
    for (const std::vector<std::string>& argv : {std::vector<std::string>{"driftwhorl", "-window-id", "banana"},
                                                 std::vector<std::string>{"driftwhorl", "-window-id"},
                                                 std::vector<std::string>{"driftwhorl", "-window-id", "0x7fffff0"}}) {
        Child& module = start("refused", argv);
        EXPECT_EQ(module.waitExit(kBound), 2) << argv.back();
    }
    EXPECT_NE(ReadFile(file("refused.out")).find("needs an X window number"), std::string::npos);
    EXPECT_NE(ReadFile(file("refused.out")).find("Cannot draw into the given window"), std::string::npos);
}

}  // namespace
}  // namespace desktop

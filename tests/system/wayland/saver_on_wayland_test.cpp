// The saver on a Wayland desktop: the real `driftwhorl /s` on its wayland screen, under a real
// compositor (headless sway), logged in to a real file server; keys through wtype, the screen
// read back with grim. Skipped where sway and its tools are not installed or cannot be run.
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/child_process.h"
#include "tests/support/desk_login.h"
#include "tests/support/nwtest.h"
#include "tests/support/sway_session.h"
#include "tests/support/temp_folder.h"
#include "tests/support/wait_for.h"

namespace {

using Child = testsupport::ChildProcess;
using Clock = std::chrono::steady_clock;
using testsupport::ReadFile;
constexpr int kBound = 20000;  // ms: generous, for loaded machines and sanitizer builds
constexpr int kOutputWidth = 640;
constexpr int kOutputHeight = 480;
constexpr uint32_t kBlack = 0x000000;

// The share of pixels of `colour` in the columns [left, right) of `picture`.
double ShareOf(const dw::video::Picture& picture, int left, int right, uint32_t colour) {
    long hits = 0, all = 0;
    for (int y = 0; y < picture.height; ++y)
        for (int x = std::max(left, 0); x < std::min(right, picture.width); ++x) {
            ++all;
            if (picture.pixels[static_cast<size_t>(y) * picture.width + x] == colour) ++hits;
        }
    return all ? static_cast<double>(hits) / all : 0.0;
}

class SaverOnWaylandTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (std::string why = testsupport::SwaySession::Unavailable(); !why.empty()) GTEST_SKIP() << why;
        for (const char* program : {"driftwhorl", "nwserver", "nwlogin"})
            if (::access(testsupport::BuiltProgram(program).c_str(), X_OK) != 0)
                GTEST_SKIP() << program << " is not built";
        windows_ = dir_.file("desk");
        std::filesystem::create_directory(windows_);
    }
    void TearDown() override {
        saver_.reset();
        if (server_) server_->stop();
        sway_.reset();
        if (HasFailure()) {
            for (const char* log : {"sway.log", "saver.out", "nwserver.out"})
                std::cerr << log << ":\n" << ReadFile(dir_.file(log)) << "\n";
        }
    }

    void StartCompositor(testsupport::SwaySession::Options options) {
        options.width = kOutputWidth;
        options.height = kOutputHeight;
        std::string why;
        sway_ = testsupport::SwaySession::Start(options, dir_.file("sway.log"), kBound, why);
        ASSERT_TRUE(sway_) << why;
    }
    // A file server with one account, and this desktop logged in to it: the saver needs it.
    // `scrambled`: the saver's password as CONTROL.INI keeps it (none when empty).
    void LogIn(bool protect, const std::string& scrambled = "") {
        testsupport::DeskLogin desk;
        desk.serverName = "WAYFS";
        desk.host = 23;
        desk.port = nwtest::TestPort(23);
        desk.network = "0000A1A1";
        desk.user = "Robin";
        desk.password = "w4yland-pass";
        desk.windows = windows_;
        desk.folder = dir_.path();
        desk.logPath = dir_.file("nwserver.out");
        std::string why;
        server_ = testsupport::StartServerAndLogIn(desk, kBound, why);
        ASSERT_TRUE(server_) << why;
        testsupport::WriteSaverProtection(windows_, protect, scrambled);
    }
    // driftwhorl /s on the wayland screen, once it covers every output (black but for its
    // icons, where the compositor's own background is grey).
    void StartSaver(int outputs, std::map<std::string, std::string> env = {}) {
        env.merge(sway_->clientEnvironment());
        env["DW_WINDIR"] = windows_;
        env.emplace("DW_VIDEO", "wayland");  // an empty DW_VIDEO given: the default
        saver_ = std::make_unique<Child>(std::vector<std::string>{testsupport::BuiltProgram("driftwhorl"), "/s"}, env,
                                         dir_.file("saver.out"), testsupport::WithoutTestDisplay());
        ASSERT_TRUE(testsupport::WaitFor([&] { return !saver_->running() || Covered(outputs); }, kBound))
            << "the saver did not cover " << outputs << " output(s)";
        ASSERT_TRUE(saver_->running()) << saver_->howEnded();
    }
    bool Covered(int outputs) {
        auto shot = sway_->screenshot(dir_.file("shot.png"));
        if (!shot || shot->width != outputs * kOutputWidth) return false;
        for (int i = 0; i < outputs; ++i)
            if (ShareOf(*shot, i * kOutputWidth, (i + 1) * kOutputWidth, kBlack) < 0.9) return false;
        return true;
    }

    testsupport::TempFolder dir_;
    std::string windows_;
    std::unique_ptr<testsupport::SwaySession> sway_;
    std::unique_ptr<Child> server_;
    std::unique_ptr<Child> saver_;
};

TEST_F(SaverOnWaylandTest, CoversOneOutputAndAKeyEndsIt) {
    StartCompositor({});
    LogIn(false);
    StartSaver(1);
    ASSERT_EQ(sway_->wtype({"-k", "space"}), 0);
    EXPECT_EQ(saver_->waitExit(kBound), 0) << saver_->howEnded();
}

TEST_F(SaverOnWaylandTest, CoversBothOfTwoOutputsAndAKeyEndsIt) {
    testsupport::SwaySession::Options options;
    options.outputs = 2;
    StartCompositor(options);
    LogIn(false);
    // Without DW_VIDEO: the saver's default in a Wayland session is its wayland screen (SDL's
    // one window would cover one output).
    StartSaver(2, {{"DW_VIDEO", ""}});
    ASSERT_EQ(sway_->wtype({"x"}), 0);
    EXPECT_EQ(saver_->waitExit(kBound), 0) << saver_->howEnded();
}

TEST_F(SaverOnWaylandTest, CoversTwoOutputsWithToplevelsWhereThereIsNoLayerShell) {
    testsupport::SwaySession::Options options;
    options.outputs = 2;
    StartCompositor(options);
    LogIn(false);
    StartSaver(2, {{"DW_WAYLAND_SHELL", "xdg"}});
    ASSERT_EQ(sway_->wtype({"x"}), 0);
    EXPECT_EQ(saver_->waitExit(kBound), 0) << saver_->howEnded();
}

// An output that comes while the saver runs is covered. (One that goes cannot be made to go
// here: headless sway 1.7 fails to disable an output and has no way to unplug one.)
TEST_F(SaverOnWaylandTest, CoversAnOutputThatComes) {
    testsupport::SwaySession::Options options;
    options.configLines = {"output HEADLESS-2 resolution 640x480 position 640 0"};
    StartCompositor(options);
    LogIn(false);
    StartSaver(1);
    ASSERT_TRUE(sway_->swaymsg({"create_output"}));
    EXPECT_TRUE(testsupport::WaitFor([&] { return !saver_->running() || Covered(2); }, kBound))
        << "the new output was not covered";
    ASSERT_TRUE(saver_->running()) << saver_->howEnded();
    ASSERT_EQ(sway_->wtype({"x"}), 0);
    EXPECT_EQ(saver_->waitExit(kBound), 0) << saver_->howEnded();
}

// A compositor that grants no shortcuts inhibitor leaves its bindings acting: a protected saver
// says so and ends with exit value 3.
TEST_F(SaverOnWaylandTest, AProtectedSaverEndsWhenTheCompositorGrantsNoInhibitor) {
    testsupport::SwaySession::Options options;
    options.configLines = {"seat * shortcuts_inhibitor disable"};
    StartCompositor(options);
    LogIn(true);
    StartSaver(1);
    const std::optional<int> exit = saver_->waitExit(kBound);
    ASSERT_TRUE(exit.has_value()) << "the protected saver ran on without holding the keyboard";
    EXPECT_EQ(*exit, 3);
    EXPECT_NE(saver_->output().find("cannot hold the keyboard"), std::string::npos) << saver_->output();
}

// Alt+q is bound to a command; while the saver runs it reaches the saver, not the binding. Once
// the saver is gone, Alt+w (bound the same way) shows that the compositor took every key before
// it: its file appears, and Alt+q's did not.
class CompositorBindingTest : public SaverOnWaylandTest, public ::testing::WithParamInterface<bool> {};

TEST_P(CompositorBindingTest, DoesNotActWhileTheSaverRuns) {
    const bool protect = GetParam();
    testsupport::SwaySession::Options options;
    options.configLines = {"bindsym Alt+q exec touch $XDG_RUNTIME_DIR/bound-q",
                           "bindsym Alt+w exec touch $XDG_RUNTIME_DIR/bound-w"};
    StartCompositor(options);
    const std::string boundQ = sway_->runtimeFolder() + "/bound-q";
    const std::string boundW = sway_->runtimeFolder() + "/bound-w";
    LogIn(protect);
    StartSaver(1);
    ASSERT_EQ(sway_->wtype({"-M", "alt", "q", "-m", "alt"}), 0);
    if (protect) {
        // The prompt is up over the saver, which runs on until the password is given.
        EXPECT_TRUE(saver_->running()) << saver_->howEnded();
        saver_->stop(kBound);
    } else {
        EXPECT_EQ(saver_->waitExit(kBound), 0) << saver_->howEnded();
    }
    ASSERT_FALSE(saver_->running());
    ASSERT_EQ(sway_->wtype({"-M", "alt", "w", "-m", "alt"}), 0);
    struct stat info {};
    ASSERT_TRUE(testsupport::WaitFor([&] { return ::stat(boundW.c_str(), &info) == 0; }, kBound))
        << "the compositor's bindings do not work here at all";
    EXPECT_NE(::stat(boundQ.c_str(), &info), 0) << "Alt+q acted while the saver ran";
}

INSTANTIATE_TEST_SUITE_P(ProtectedOrNot, CompositorBindingTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Protected" : "Unprotected"; });

// The pointer through dwvpointer (one virtual pointer for the whole case). Its first move
// brings the pointer onto the saver, where the saver takes its place; a click, or a move of
// more than 3 pixels (across and down together) from there, ends the saver; smaller ones do not.
TEST_F(SaverOnWaylandTest, TheSaversPointerRules) {
    struct Case {
        const char* name;
        std::vector<std::string> commands;  // after the first move of one pixel
        bool ends;
    };
    const Case cases[] = {
        {"a click", {"click"}, true},
        {"a move of 4 pixels", {"move 4 0"}, true},
        {"a move of 2 and 2 pixels", {"move 2 2"}, true},
        {"a move of 2 pixels", {"move 2 0"}, false},
        {"moves of 1 pixel, back and forth", {"move 0 1", "move 0 -1", "move 1 0"}, false},
    };
    if (::access(testsupport::BuiltProgram("dwvpointer").c_str(), X_OK) != 0) GTEST_SKIP() << "dwvpointer is not built";
    StartCompositor({});
    LogIn(false);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string log = dir_.file("pointer.out");
        std::filesystem::remove(log);
        Child pointer({testsupport::BuiltProgram("dwvpointer")}, sway_->clientEnvironment(), log,
                      testsupport::WithoutTestDisplay());
        ASSERT_TRUE(pointer.waitOutput("ready", kBound)) << pointer.output();
        StartSaver(1);
        int done = 0;
        for (const std::string& command : [&] {
                 std::vector<std::string> all{"move 1 0"};
                 all.insert(all.end(), c.commands.begin(), c.commands.end());
                 return all;
             }()) {
            pointer.sendLine(command);
            ASSERT_TRUE(pointer.waitOutput("ok", kBound, ++done)) << pointer.output();
        }
        if (c.ends) {
            EXPECT_EQ(saver_->waitExit(kBound), 0) << saver_->howEnded();
        } else {
            // Still up a while after the compositor took the moves; then a move that takes it
            // past 3 pixels ends it, which shows the moves reached it.
            EXPECT_FALSE(saver_->waitExit(1500).has_value()) << "ended by a small move: " << saver_->howEnded();
            pointer.sendLine("move 3 3");
            EXPECT_EQ(saver_->waitExit(kBound), 0) << saver_->howEnded();
        }
        saver_.reset();
        pointer.closeInput();
        pointer.waitExit(kBound);
    }
}

// With password protection on, a key brings the prompt over the saver; the password typed and
// Enter end it.
TEST_F(SaverOnWaylandTest, AKeyBringsThePromptAndThePasswordEndsTheSaver) {
    StartCompositor({});
    LogIn(true, "SEAXHELK");  // "seashell", scrambled as the saver keeps it
    StartSaver(1);
    ASSERT_EQ(sway_->wtype({"-k", "space"}), 0);
    // The prompt is a grey window over the black saver.
    ASSERT_TRUE(testsupport::WaitFor(
        [&] {
            auto shot = sway_->screenshot(dir_.file("shot.png"));
            return !saver_->running() || (shot && ShareOf(*shot, 0, kOutputWidth, kBlack) < 0.85);
        },
        kBound))
        << "no password prompt";
    ASSERT_TRUE(saver_->running()) << "a key ended a protected saver: " << saver_->howEnded();
    ASSERT_EQ(sway_->wtype({"seashell"}), 0);
    ASSERT_EQ(sway_->wtype({"-k", "Return"}), 0);
    EXPECT_EQ(saver_->waitExit(kBound), 0) << saver_->howEnded();
}

// The saver is what the session's idle starts, never what keeps it away: an idle client's
// one-second timeout still fires while the saver covers the output, on either kind of surface.
class SessionIdleTest : public SaverOnWaylandTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(SessionIdleTest, IsNotInhibitedByTheSaver) {
    if (testsupport::Which("swayidle").empty()) GTEST_SKIP() << "swayidle is not installed";
    StartCompositor({});
    LogIn(false);
    StartSaver(1, {{"DW_WAYLAND_SHELL", GetParam()}});
    const std::string fired = dir_.file("idle-fired");
    std::map<std::string, std::string> env = sway_->clientEnvironment();
    Child idle({"swayidle", "timeout", "1", "touch " + fired}, env, dir_.file("swayidle.out"),
               testsupport::WithoutTestDisplay());
    struct stat info {};
    EXPECT_TRUE(testsupport::WaitFor([&] { return ::stat(fired.c_str(), &info) == 0; }, kBound))
        << "the session did not go idle under the saver: " << ReadFile(dir_.file("swayidle.out"));
    EXPECT_TRUE(saver_->running()) << saver_->howEnded();
    idle.stop(kBound);
}

INSTANTIATE_TEST_SUITE_P(Shells, SessionIdleTest, ::testing::Values("layer", "xdg"),
                         [](const auto& info) { return std::string(info.param); });

TEST_F(SaverOnWaylandTest, EndsWithAMessageWhenTheCompositorIsKilled) {
    StartCompositor({});
    LogIn(false);
    StartSaver(1);
    const auto killed = Clock::now();
    sway_->kill();
    const std::optional<int> exit = saver_->waitExit(kBound);
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - killed).count();
    ASSERT_TRUE(exit.has_value()) << "the saver did not end by itself: " << saver_->howEnded();
    EXPECT_EQ(*exit, 1);
    EXPECT_NE(saver_->output().find("the Wayland compositor went away"), std::string::npos) << saver_->output();
    RecordProperty("end_ms", static_cast<int>(ms));
    std::cerr << "the saver ended " << ms << " ms after its compositor\n";
}

}  // namespace

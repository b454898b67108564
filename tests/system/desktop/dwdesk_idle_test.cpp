// dwdesk starts the selected saver after the X server's idle time, again after a dismissal,
// never while the screen saver is off or suspended by another client, not in a loop when the
// saver fails, and ends with its saver on SIGTERM.
#include <signal.h>

#include "desktop_fixture.h"

namespace desktop {
namespace {

constexpr const char* kStarted = "idle: started";

class DwdeskIdleTest : public DesktopTest {
protected:
    void Configure(bool active, const std::string& saver, int timeout = 1) {
        std::ofstream(windows_ + "/WIN.INI")
            << "[windows]\nScreenSaveActive=" << (active ? 1 : 0) << "\nScreenSaveTimeOut=" << timeout << "\n";
        std::ofstream(windows_ + "/SYSTEM.INI") << "[boot]\nSCRNSAVE.EXE=" << saver << "\n";
    }
    // dwdesk run once with `args`, without a display; its exit value.
    int Once(const std::vector<std::string>& args) {
        std::vector<std::string> argv{Program("dwdesk")};
        argv.insert(argv.end(), args.begin(), args.end());
        Child once(argv, {{"DW_WINDIR", windows_}}, file("once" + std::to_string(++onces_) + ".out"),
                   testsupport::WithoutTestDisplay());
        return once.waitExit(kBound).value_or(-1);
    }
    // The X server's screen-saver timeout now, or -1.
    int ServerTimeout() {
        Child& query = start("timeout" + std::to_string(++queries_), {"dwxwitness", "timeout"});
        if (!query.waitOutput("timeout ")) return -1;
        const std::string out = query.output();
        return std::atoi(out.c_str() + out.find("timeout ") + 8);
    }
    bool ServerTimeoutBecomes(int seconds) {
        return testsupport::WaitFor([&] { return ServerTimeout() == seconds; }, kBound);
    }
    int onces_ = 0;
    int queries_ = 0;
    bool KeyboardFree() { return x_->run({Program("dwxwitness"), "trygrab"}) == 0; }
    // Waits as long as several idle times, and says whether dwdesk started nothing meanwhile.
    static bool NothingStartsFor(const Child& desk, int ms, int times = 1) {
        return !testsupport::WaitFor([&] { return CountOf(desk.output(), kStarted) >= times; }, ms);
    }
};

TEST_F(DwdeskIdleTest, TheSaverStartsAfterTheIdleTimeAgainAfterADismissalAndEndsWithDwdesk) {
    LogIn();
    Protect(false);
    Configure(true, Program("driftwhorl"));
    Child& desk = start("dwdesk", {"dwdesk"});
    ASSERT_TRUE(desk.waitOutput(kStarted));
    ASSERT_TRUE(testsupport::WaitFor([&] { return !KeyboardFree(); }, kBound)) << "the saver never came up";
    ASSERT_EQ(x_->xdotool({"key", "a"}), 0);  // dismisses the unprotected saver
    ASSERT_TRUE(desk.waitOutput("ended with exit value 0")) << desk.output();
    ASSERT_TRUE(desk.waitOutput(kStarted, kBound, 2)) << desk.output();

    const std::string out = desk.output();
    const size_t at = out.rfind("(process ");
    ASSERT_NE(at, std::string::npos);
    const pid_t saver = std::stoi(out.substr(at + 9));
    ASSERT_TRUE(testsupport::WaitFor([&] { return !KeyboardFree(); }, kBound));
    desk.signal(SIGTERM);
    EXPECT_EQ(desk.waitExit(kBound), 0);
    EXPECT_NE(::kill(saver, 0), 0) << "the saver outlived dwdesk";
    EXPECT_TRUE(KeyboardFree());
}

struct Held {
    const char* name;
    bool active;     // ScreenSaveActive at the start
    bool suspended;  // another client suspends the screen saver
};

class DwdeskHeldOffTest : public DwdeskIdleTest, public ::testing::WithParamInterface<Held> {};

TEST_P(DwdeskHeldOffTest, NothingStartsUntilTheScreenSaverMayRun) {
    const Held& c = GetParam();
    Configure(c.active, "/bin/true");
    Child* suspender = c.suspended ? &witness("suspender", {"suspend"}, "suspended") : nullptr;
    Child& desk = start("dwdesk", {"dwdesk"});
    ASSERT_TRUE(desk.waitOutput("dwdesk: "));
    EXPECT_TRUE(NothingStartsFor(desk, 3000)) << desk.output();
    if (suspender) suspender->stop();
    // Turned on from the command line: dwdesk reads WIN.INI again by itself.
    if (!c.active) {
        Child on({Program("dwdesk"), "--active", "1"}, {{"DW_WINDIR", windows_}}, file("on.out"),
                 testsupport::WithoutTestDisplay());
        ASSERT_EQ(on.waitExit(kBound), 0);
    }
    EXPECT_TRUE(desk.waitOutput(kStarted)) << desk.output();
}

INSTANTIATE_TEST_SUITE_P(Cases, DwdeskHeldOffTest,
                         ::testing::Values(Held{"inactive", false, false}, Held{"suspended", true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// `xset s off`, as xdg-screensaver suspend does it: dwdesk leaves it alone through settings
// changes, takes the timeout back once another program turns it on again, and at its end gives
// back only what is still its own.
TEST_F(DwdeskIdleTest, AnotherProgramsSuspensionOutlastsSettingsChangesAndTheEnd) {
    const int before = ServerTimeout();
    ASSERT_GE(before, 0);
    Configure(true, "/bin/true", 60);
    Child& desk = start("dwdesk", {"dwdesk"});
    ASSERT_TRUE(desk.waitOutput("running /bin/true after 60 s idle")) << desk.output();
    ASSERT_TRUE(ServerTimeoutBecomes(60));

    ASSERT_EQ(x_->run({Program("dwxwitness"), "timeout", "0"}), 0);
    ASSERT_EQ(Once({"--timeout", "6"}), 0);
    ASSERT_TRUE(desk.waitOutput("after 6 s idle")) << "dwdesk did not read the new timeout: " << desk.output();
    EXPECT_TRUE(desk.waitOutput("another program turned the X server's screen saver off")) << desk.output();
    EXPECT_EQ(ServerTimeout(), 0) << "dwdesk undid the suspension";
    EXPECT_TRUE(NothingStartsFor(desk, 8000)) << desk.output();

    // Resumed (xset s default): the timeout is dwdesk's again.
    ASSERT_EQ(x_->run({Program("dwxwitness"), "timeout", "600"}), 0);
    EXPECT_TRUE(ServerTimeoutBecomes(6)) << desk.output();
    EXPECT_TRUE(desk.waitOutput("screen saver is on again")) << desk.output();

    // Suspended again when dwdesk ends: the suspension stays.
    ASSERT_EQ(x_->run({Program("dwxwitness"), "timeout", "0"}), 0);
    desk.signal(SIGTERM);
    EXPECT_EQ(desk.waitExit(kBound), 0);
    EXPECT_EQ(ServerTimeout(), 0);

    // Without a suspension, the end gives the server's own timeout back.
    ASSERT_EQ(x_->run({Program("dwxwitness"), "timeout", std::to_string(before).c_str()}), 0);
    Child& again = start("dwdesk2", {"dwdesk"});
    ASSERT_TRUE(again.waitOutput("after 6 s idle")) << again.output();
    ASSERT_TRUE(ServerTimeoutBecomes(6));
    again.signal(SIGTERM);
    EXPECT_EQ(again.waitExit(kBound), 0);
    EXPECT_EQ(ServerTimeout(), before);
}

TEST_F(DwdeskIdleTest, ASaverThatCannotRunIsSaidAtStartAndWhenSelected) {
    Configure(true, windows_ + "/missing.scr", 60);
    Child& desk = start("dwdesk", {"dwdesk"});
    EXPECT_TRUE(desk.waitOutput("the selected saver " + windows_ + "/missing.scr is not a program that can be run"))
        << desk.output();
    // A file that is not executable, selected by editing SYSTEM.INI.
    std::ofstream(windows_ + "/plain.scr") << "not a program\n";
    Configure(true, windows_ + "/plain.scr", 60);
    EXPECT_TRUE(desk.waitOutput("the selected saver " + windows_ + "/plain.scr is not a program that can be run"))
        << desk.output();
}

TEST_F(DwdeskIdleTest, ActivateStartsTheSaverNow) {
    Configure(true, "/bin/true", 600);
    Child& desk = start("dwdesk", {"dwdesk"});
    ASSERT_TRUE(desk.waitOutput("after 600 s idle")) << desk.output();
    EXPECT_EQ(Once({"--activate"}), 0);
    EXPECT_TRUE(desk.waitOutput("asked: started /bin/true /s")) << desk.output();
    EXPECT_TRUE(desk.waitOutput("ended with exit value 0")) << desk.output();
    desk.signal(SIGTERM);
    EXPECT_EQ(desk.waitExit(kBound), 0);
    EXPECT_FALSE(std::filesystem::exists(windows_ + "/DWDESK.ACT")) << "the request pipe was left behind";
    EXPECT_EQ(Once({"--activate"}), 1) << "no dwdesk watches any more";
}

TEST_F(DwdeskIdleTest, AFailingSaverIsNotStartedAgainInALoop) {
    Configure(true, "/bin/false");
    Child& desk = start("dwdesk", {"dwdesk"});
    ASSERT_TRUE(desk.waitOutput("ended with exit value 1")) << desk.output();
    // Input, then the idle time again: within the back-off, nothing is started.
    ASSERT_EQ(x_->xdotool({"mousemove", "10", "10"}), 0);
    ASSERT_EQ(x_->xdotool({"mousemove", "20", "20"}), 0);
    EXPECT_FALSE(desk.waitOutput(kStarted, 3000, 2)) << desk.output();
    EXPECT_NE(desk.output().find("not started again for 5 s"), std::string::npos) << desk.output();
}

// A saver that ends by itself while nobody touches anything: the idle time counts again from its
// end, so it is started again an idle time later, not at once and over and over.
TEST_F(DwdeskIdleTest, ASaverThatEndsByItselfIsStartedAgainAnIdleTimeAfterItsEnd) {
    Configure(true, "/bin/true", 2);
    Child& desk = start("dwdesk", {"dwdesk"});
    ASSERT_TRUE(desk.waitOutput(kStarted, kBound, 2)) << desk.output();
    EXPECT_TRUE(NothingStartsFor(desk, 1000, 3)) << desk.output();
}

}  // namespace
}  // namespace desktop

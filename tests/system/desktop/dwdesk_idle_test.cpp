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
    void Configure(bool active, const std::string& saver) {
        std::ofstream(windows_ + "/WIN.INI")
            << "[windows]\nScreenSaveActive=" << (active ? 1 : 0) << "\nScreenSaveTimeOut=1\n";
        std::ofstream(windows_ + "/SYSTEM.INI") << "[boot]\nSCRNSAVE.EXE=" << saver << "\n";
    }
    bool KeyboardFree() { return x_->run({Program("dwxwitness"), "trygrab"}) == 0; }
    // Waits as long as several idle times, and says whether dwdesk started nothing meanwhile.
    static bool NothingStartsFor(const Child& desk, int ms) {
        return !testsupport::WaitFor([&] { return desk.output().find(kStarted) != std::string::npos; }, ms);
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

}  // namespace
}  // namespace desktop

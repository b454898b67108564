// dwdesk in a Wayland session (headless sway, whose idle notifier is org_kde_kwin_idle): the
// saver starts on the compositor's own idle time, natively on the Wayland screen; again after a
// dismissal but not while the user stays active; never while the screen saver is off or another
// client holds an idle inhibitor; with a back-off when it fails; and dwdesk ends with its saver on
// SIGTERM and when the compositor goes away. Skipped where sway and its tools cannot be run.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <string>
#include <thread>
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
constexpr const char* kStarted = "idle: started";

// The variables of the test's own session that a program on the compositor must not see.
bool SessionVariable(const std::string& name) {
    return testsupport::DisplayOrDwVariable(name) || name == "XDG_RUNTIME_DIR" || name == "SWAYSOCK" ||
           name == "DBUS_SESSION_BUS_ADDRESS";
}

// The process id in dwdesk's last "(process N)".
pid_t LastSaver(const std::string& out) {
    const size_t at = out.rfind("(process ");
    return at == std::string::npos ? -1 : std::stoi(out.substr(at + 9));
}

class DwdeskOnWaylandTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (std::string why = testsupport::SwaySession::Unavailable(); !why.empty()) GTEST_SKIP() << why;
        for (const char* program : {"dwdesk", "dwwlinhibit", "driftwhorl", "nwserver", "nwlogin"})
            if (::access(testsupport::BuiltProgram(program).c_str(), X_OK) != 0)
                GTEST_SKIP() << program << " is not built";
        windows_ = dir_.file("desk");
        std::filesystem::create_directory(windows_);
        std::string why;
        sway_ = testsupport::SwaySession::Start({}, dir_.file("sway.log"), kBound, why);
        ASSERT_TRUE(sway_) << why;
    }
    void TearDown() override {
        children_.clear();
        if (server_) server_->stop();
        sway_.reset();
        if (HasFailure()) {
            for (const auto& entry : std::filesystem::directory_iterator(dir_.path()))
                if (entry.path().extension() == ".out" || entry.path().extension() == ".log")
                    std::cerr << entry.path().filename() << ":\n" << ReadFile(entry.path()) << "\n";
        }
    }

    void Configure(bool active, const std::string& saver, int timeout = 1) {
        std::ofstream(windows_ + "/WIN.INI")
            << "[windows]\nScreenSaveActive=" << (active ? 1 : 0) << "\nScreenSaveTimeOut=" << timeout << "\n";
        std::ofstream(windows_ + "/SYSTEM.INI") << "[boot]\nSCRNSAVE.EXE=" << saver << "\n";
    }
    // A saver of the test: a shell script that runs until it is ended.
    std::string WaitingSaver() {
        const std::string path = windows_ + "/waits.scr";
        std::ofstream(path) << "#!/bin/sh\nexec sleep 600\n";
        ::chmod(path.c_str(), 0755);
        return path;
    }
    // A program on the compositor (dwdesk, dwwlinhibit), output to NAME.out.
    Child& start(const std::string& name, const std::string& program, std::vector<std::string> args = {}) {
        std::map<std::string, std::string> env = sway_->clientEnvironment();
        env["DW_WINDIR"] = windows_;
        args.insert(args.begin(), testsupport::BuiltProgram(program));
        children_.push_back(
            std::make_unique<Child>(args, env, dir_.file(name + ".out"), Child::Options{{}, SessionVariable, -1}));
        return *children_.back();
    }
    void LogIn() {
        testsupport::DeskLogin desk;
        desk.serverName = "IDLEFS";
        desk.host = 29;
        desk.port = nwtest::TestPort(29);
        desk.network = "0000A2A2";
        desk.user = "Robin";
        desk.password = "w4yidle-pass";
        desk.windows = windows_;
        desk.folder = dir_.path();
        desk.logPath = dir_.file("nwserver.out");
        std::string why;
        server_ = testsupport::StartServerAndLogIn(desk, kBound, why);
        ASSERT_TRUE(server_) << why;
        testsupport::WriteSaverProtection(windows_, false);
    }
    // Keys now and then for `ms`, as a user at work; true when each was taken.
    bool ActiveFor(int ms) {
        const auto end = Clock::now() + std::chrono::milliseconds(ms);
        while (Clock::now() < end) {
            if (sway_->wtype({"-k", "Shift_L"}) != 0) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
        return true;
    }
    bool Covered() {
        auto shot = sway_->screenshot(dir_.file("shot.png"));
        if (!shot || shot->pixels.empty()) return false;
        long black = 0;
        for (uint32_t pixel : shot->pixels) black += pixel == 0x000000;
        return black >= static_cast<long>(shot->pixels.size() * 9 / 10);
    }
    static bool NothingStartsFor(const Child& desk, int ms, int times = 1) {
        return !desk.waitOutput(kStarted, ms, times);
    }

    testsupport::TempFolder dir_;
    std::string windows_;
    std::unique_ptr<testsupport::SwaySession> sway_;
    std::unique_ptr<Child> server_;
    std::vector<std::unique_ptr<Child>> children_;
};

TEST_F(DwdeskOnWaylandTest, TheSaverStartsOnTheWaylandScreenAgainAfterADismissalAndEndsWithDwdesk) {
    LogIn();
    Configure(true, testsupport::BuiltProgram("driftwhorl"));
    Child& desk = start("dwdesk", "dwdesk");
    ASSERT_TRUE(desk.waitOutput("the idle time comes from the Wayland compositor's org_kde_kwin_idle"))
        << desk.output();
    ASSERT_TRUE(desk.waitOutput(kStarted)) << desk.output();
    // The saver is a Wayland client of this compositor (there is no X server to go to): the
    // output turns black but for its icons, where the compositor's own background is grey.
    ASSERT_TRUE(testsupport::WaitFor([&] { return Covered(); }, kBound)) << "the saver never showed on the compositor";

    // Dismissed by a key while the user goes on working: not again until a whole idle time.
    ASSERT_EQ(sway_->wtype({"x"}), 0);
    ASSERT_TRUE(desk.waitOutput("ended with exit value 0")) << desk.output();
    ASSERT_TRUE(ActiveFor(3000));
    EXPECT_EQ(testsupport::CountOf(desk.output(), kStarted), 1) << "started while the user was active";
    ASSERT_TRUE(desk.waitOutput(kStarted, kBound, 2)) << desk.output();

    const pid_t saver = LastSaver(desk.output());
    ASSERT_GT(saver, 0);
    desk.signal(SIGTERM);
    EXPECT_EQ(desk.waitExit(kBound), 0);
    EXPECT_NE(::kill(saver, 0), 0) << "the saver outlived dwdesk";
}

struct Held {
    const char* name;
    bool active;     // ScreenSaveActive at the start
    bool inhibited;  // another client holds an idle inhibitor
};

class DwdeskHeldOffOnWaylandTest : public DwdeskOnWaylandTest, public ::testing::WithParamInterface<Held> {};

TEST_P(DwdeskHeldOffOnWaylandTest, NothingStartsUntilTheScreenSaverMayRun) {
    const Held& c = GetParam();
    Configure(c.active, WaitingSaver());
    Child* inhibitor = nullptr;
    if (c.inhibited) {
        inhibitor = &start("inhibitor", "dwwlinhibit");
        ASSERT_TRUE(inhibitor->waitOutput("inhibiting")) << inhibitor->output();
    }
    Child& desk = start("dwdesk", "dwdesk");
    ASSERT_TRUE(desk.waitOutput("dwdesk: the idle time comes from")) << desk.output();
    EXPECT_TRUE(NothingStartsFor(desk, 4000)) << desk.output();
    if (inhibitor) inhibitor->stop();
    if (!c.active) {
        Child on({testsupport::BuiltProgram("dwdesk"), "--active", "1"}, {{"DW_WINDIR", windows_}}, dir_.file("on.out"),
                 testsupport::WithoutTestDisplay());
        ASSERT_EQ(on.waitExit(kBound), 0);
    }
    EXPECT_TRUE(desk.waitOutput(kStarted)) << desk.output();
}

INSTANTIATE_TEST_SUITE_P(Cases, DwdeskHeldOffOnWaylandTest,
                         ::testing::Values(Held{"inactive", false, false}, Held{"inhibited", true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// A saver that fails while the session stays idle is started again only after a back-off that
// doubles.
TEST_F(DwdeskOnWaylandTest, AFailingSaverIsStartedAgainOnlyAfterABackOff) {
    Configure(true, "/bin/false");
    Child& desk = start("dwdesk", "dwdesk");
    ASSERT_TRUE(desk.waitOutput("not started again for 5 s")) << desk.output();
    EXPECT_TRUE(NothingStartsFor(desk, 3000, 2)) << desk.output();
    EXPECT_TRUE(desk.waitOutput("not started again for 10 s")) << desk.output();
    EXPECT_EQ(testsupport::CountOf(desk.output(), kStarted), 2) << desk.output();
}

TEST_F(DwdeskOnWaylandTest, DwdeskAndItsSaverEndWhenTheCompositorGoesAway) {
    Configure(true, WaitingSaver());
    Child& desk = start("dwdesk", "dwdesk");
    ASSERT_TRUE(desk.waitOutput(kStarted)) << desk.output();
    const pid_t saver = LastSaver(desk.output());
    sway_->kill();
    EXPECT_EQ(desk.waitExit(kBound), 1) << desk.output();
    EXPECT_NE(desk.output().find("dwdesk: the Wayland compositor went away; ending"), std::string::npos)
        << desk.output();
    EXPECT_NE(::kill(saver, 0), 0) << "the saver outlived dwdesk";
}

}  // namespace

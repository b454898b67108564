// dwdesk in a GNOME session: GNOME's compositor (mutter, headless, with a virtual monitor) on a
// private session bus offers no Wayland idle notifier, so dwdesk takes the idle time from its
// idle monitor on the bus. The user's input is played by the monitor's ResetIdletime (there
// are no input devices). Skipped where mutter, dbus-daemon or gdbus is not installed.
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
#include "tests/support/temp_folder.h"
#include "tests/support/wait_for.h"

namespace {

using Child = testsupport::ChildProcess;
using Clock = std::chrono::steady_clock;
using testsupport::ReadFile;
using testsupport::Which;
constexpr int kBound = 20000;  // ms: generous, for loaded machines and sanitizer builds
constexpr const char* kStarted = "idle: started";
constexpr const char* kMonitor = "org.gnome.Mutter.IdleMonitor";

bool SessionVariable(const std::string& name) {
    return testsupport::DisplayOrDwVariable(name) || name == "XDG_RUNTIME_DIR" || name == "DBUS_SESSION_BUS_ADDRESS" ||
           name == "SWAYSOCK";
}

pid_t LastSaver(const std::string& out) {
    const size_t at = out.rfind("(process ");
    return at == std::string::npos ? -1 : std::stoi(out.substr(at + 9));
}

class DwdeskOnGnomeTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* program : {"mutter", "dbus-daemon", "gdbus"})
            if (Which(program).empty()) GTEST_SKIP() << program << " is not installed";
        if (::access(testsupport::BuiltProgram("dwdesk").c_str(), X_OK) != 0) GTEST_SKIP() << "dwdesk is not built";
        windows_ = dir_.file("desk");
        runtime_ = dir_.file("run");
        std::filesystem::create_directory(windows_);
        std::filesystem::create_directory(runtime_);
        ::chmod(runtime_.c_str(), 0700);
        // A session bus of the test's own.
        bus_ = "unix:path=" + runtime_ + "/bus";
        children_.push_back(std::make_unique<Child>(
            std::vector<std::string>{"dbus-daemon", "--session", "--nofork", "--address=" + bus_}, Environment(),
            dir_.file("bus.out"), Child::Options{{}, SessionVariable, -1}));
        ASSERT_TRUE(testsupport::WaitFor([&] { return std::filesystem::exists(runtime_ + "/bus"); }, kBound))
            << ReadFile(dir_.file("bus.out"));
    }
    void TearDown() override {
        children_.clear();
        mutter_.reset();
        if (HasFailure()) {
            for (const auto& entry : std::filesystem::directory_iterator(dir_.path()))
                if (entry.path().extension() == ".out")
                    std::cerr << entry.path().filename() << ":\n" << ReadFile(entry.path()) << "\n";
        }
    }

    std::map<std::string, std::string> Environment() const {
        return {{"XDG_RUNTIME_DIR", runtime_}, {"HOME", runtime_}, {"DBUS_SESSION_BUS_ADDRESS", bus_}};
    }
    // gdbus with `args` on the test's bus; its output, or "" when it failed.
    std::string Gdbus(std::vector<std::string> args) {
        args.insert(args.begin(), {"gdbus", "call", "--session"});
        const std::string out = dir_.file("gdbus" + std::to_string(++calls_) + ".txt");
        Child call(args, Environment(), out, Child::Options{dir_.file("gdbus.out"), SessionVariable, -1});
        const bool ok = call.waitExit(kBound) == 0;
        std::string text = ReadFile(out);
        ::unlink(out.c_str());
        return ok ? text : "";
    }
    bool MonitorOnBus() {
        return Gdbus({"--dest", "org.freedesktop.DBus", "--object-path", "/org/freedesktop/DBus", "--method",
                      "org.freedesktop.DBus.NameHasOwner", kMonitor})
                   .find("true") != std::string::npos;
    }
    // GNOME's compositor, up once its idle monitor is on the bus and its Wayland socket is made.
    void StartMutter() {
        auto env = Environment();
        env["MUTTER_DEBUG_RESET_IDLETIME"] = "1";  // lets the test play input through the bus
        mutter_ = std::make_unique<Child>(
            std::vector<std::string>{"mutter", "--headless", "--wayland", "--no-x11", "--virtual-monitor", "640x480"},
            env, dir_.file("mutter.out"), Child::Options{{}, SessionVariable, -1});
        ASSERT_TRUE(testsupport::WaitFor(
            [&] { return !mutter_->running() || (std::filesystem::exists(runtime_ + "/wayland-0") && MonitorOnBus()); },
            kBound));
        ASSERT_TRUE(mutter_->running()) << mutter_->howEnded();
    }
    // Input, as GNOME counts it: the idle time starts again.
    bool Input() {
        return !Gdbus({"--dest", kMonitor, "--object-path", "/org/gnome/Mutter/IdleMonitor/Core", "--method",
                       std::string(kMonitor) + ".ResetIdletime"})
                    .empty();
    }
    bool ActiveFor(int ms) {
        const auto end = Clock::now() + std::chrono::milliseconds(ms);
        while (Clock::now() < end) {
            if (!Input()) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
        return true;
    }
    // WIN.INI and SYSTEM.INI with a saver of the test's: a script that runs until it is ended,
    // and ends well on SIGUSR1 (as a saver dismissed by a key).
    void Configure(int timeout) {
        const std::string saver = windows_ + "/waits.scr";
        std::ofstream(saver) << "#!/bin/sh\ntrap 'kill $!; exit 0' USR1 TERM\nsleep 600 &\nwait\n";
        ::chmod(saver.c_str(), 0755);
        std::ofstream(windows_ + "/WIN.INI") << "[windows]\nScreenSaveActive=1\nScreenSaveTimeOut=" << timeout << "\n";
        std::ofstream(windows_ + "/SYSTEM.INI") << "[boot]\nSCRNSAVE.EXE=" << saver << "\n";
    }
    // dwdesk in the session: WAYLAND_DISPLAY names the compositor's socket, as GNOME sets it.
    Child& StartDwdesk() {
        auto env = Environment();
        env["WAYLAND_DISPLAY"] = "wayland-0";
        env["DW_WINDIR"] = windows_;
        children_.push_back(std::make_unique<Child>(std::vector<std::string>{testsupport::BuiltProgram("dwdesk")}, env,
                                                    dir_.file("dwdesk.out"), Child::Options{{}, SessionVariable, -1}));
        return *children_.back();
    }

    testsupport::TempFolder dir_;
    std::string windows_;
    std::string runtime_;
    std::string bus_;
    int calls_ = 0;
    std::unique_ptr<Child> mutter_;
    std::vector<std::unique_ptr<Child>> children_;
};

TEST_F(DwdeskOnGnomeTest, TheSaverStartsOnGnomesIdleTimeNotWhileTheUserIsActiveAndEndsWithDwdesk) {
    StartMutter();
    Configure(1);
    Child& desk = StartDwdesk();
    ASSERT_TRUE(desk.waitOutput("the idle time comes from GNOME's idle monitor (org.gnome.Mutter.IdleMonitor)"))
        << desk.output();
    ASSERT_TRUE(desk.waitOutput(kStarted)) << desk.output();

    // Dismissed by input, and the user goes on working: not again until a whole idle time.
    ASSERT_TRUE(Input());
    ASSERT_EQ(::kill(LastSaver(desk.output()), SIGUSR1), 0);
    ASSERT_TRUE(desk.waitOutput("ended with exit value 0")) << desk.output();
    ASSERT_TRUE(ActiveFor(3000));
    EXPECT_EQ(testsupport::CountOf(desk.output(), kStarted), 1) << "started while the user was active";
    ASSERT_TRUE(desk.waitOutput(kStarted, kBound, 2)) << desk.output();

    const pid_t saver = LastSaver(desk.output());
    desk.signal(SIGTERM);
    EXPECT_EQ(desk.waitExit(kBound), 0);
    EXPECT_NE(::kill(saver, 0), 0) << "the saver outlived dwdesk";
}

TEST_F(DwdeskOnGnomeTest, DwdeskAndItsSaverEndWhenTheCompositorGoesAway) {
    StartMutter();
    Configure(1);
    Child& desk = StartDwdesk();
    ASSERT_TRUE(desk.waitOutput(kStarted)) << desk.output();
    const pid_t saver = LastSaver(desk.output());
    mutter_->signal(SIGKILL);
    EXPECT_EQ(desk.waitExit(kBound), 1) << desk.output();
    EXPECT_NE(desk.output().find("dwdesk: GNOME's idle monitor left the session bus; ending"), std::string::npos)
        << desk.output();
    EXPECT_NE(::kill(saver, 0), 0) << "the saver outlived dwdesk";
}

// A Wayland session whose compositor offers no idle notifier, and no idle monitor on the bus.
TEST_F(DwdeskOnGnomeTest, WithoutAnIdleSourceDwdeskSaysWhatIsMissing) {
    Configure(1);
    Child& desk = StartDwdesk();
    EXPECT_EQ(desk.waitExit(kBound), 1);
    EXPECT_NE(desk.output().find("no Wayland compositor answers at WAYLAND_DISPLAY"), std::string::npos)
        << desk.output();
    EXPECT_NE(desk.output().find("GNOME's idle monitor (org.gnome.Mutter.IdleMonitor) is not on the session bus"),
              std::string::npos)
        << desk.output();
}

}  // namespace

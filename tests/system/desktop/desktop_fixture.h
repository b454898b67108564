// The desktop tests' world: a private Xvfb, the built programs as child processes whose output
// is read line by line, a second X client (dwxwitness) that reports what it receives, and a
// Windows directory logged in to a file server of its own. Every process is started here and
// ended here, by its process id.
#pragma once

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/child_process.h"
#include "tests/support/desk_login.h"
#include "tests/support/temp_folder.h"
#include "tests/support/wait_for.h"
#include "tests/support/x_server.h"
#include "tests/support/nwtest.h"

namespace desktop {

using Clock = std::chrono::steady_clock;
using testsupport::CountOf;
using testsupport::ReadFile;
using testsupport::Which;
// The bound of every wait for something that should happen: generous, for loaded machines.
constexpr int kBound = 20000;

inline std::string Program(const std::string& name) { return testsupport::BuiltProgram(name); }

using Child = testsupport::ChildProcess;

// A test with its own X server and its own temporary folder; skipped where the X tools or the
// built programs are missing.
class DesktopTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* tool : {"Xvfb", "xdotool"})
            if (Which(tool).empty()) GTEST_SKIP() << tool << " is not installed";
        for (const char* program : {"driftwhorl", "dwdesk", "dwxwitness", "nwserver", "nwlogin"})
            if (::access(Program(program).c_str(), X_OK) != 0) GTEST_SKIP() << program << " is not built";
        windows_ = dir_.file("desk");
        std::filesystem::create_directory(windows_);
        std::string why;
        x_ = testsupport::XServer::Start(640, 480, dir_.file("x.log"), why);
        ASSERT_TRUE(x_) << why;
    }
    void TearDown() override {
        children_.clear();
        if (server_) server_->stop();
        x_.reset();
        if (HasFailure()) {
            for (const auto& entry : std::filesystem::directory_iterator(dir_.path())) {
                if (entry.path().extension() == ".out")
                    std::cerr << entry.path().filename() << ":\n" << ReadFile(entry.path()) << "\n";
            }
        }
    }

    // A program of the build (or any program by path) on this X server, output to NAME.out.
    Child& start(const std::string& name, std::vector<std::string> argv, std::map<std::string, std::string> env = {}) {
        if (argv[0].find('/') == std::string::npos) argv[0] = Program(argv[0]);
        env.emplace("DISPLAY", x_->display());
        env.emplace("DW_WINDIR", windows_);
        env.emplace("DW_VIDEO", "sdl");
        children_.push_back(
            std::make_unique<Child>(std::move(argv), env, dir_.file(name + ".out"), testsupport::WithoutTestDisplay()));
        return *children_.back();
    }
    // dwxwitness in `mode`, once it says it is ready (`readyWord`).
    Child& witness(const std::string& name, std::vector<std::string> args, const std::string& readyWord) {
        args.insert(args.begin(), "dwxwitness");
        Child& child = start(name, std::move(args));
        EXPECT_TRUE(child.waitOutput(readyWord)) << name << " never said " << readyWord;
        return child;
    }
    // The window id after "ready " in a witness's output.
    static std::string ReadyWindow(const Child& child) {
        const std::string out = child.output();
        const size_t at = out.find("ready ");
        return at == std::string::npos ? "" : out.substr(at + 6, out.find('\n', at) - at - 6);
    }

    // A file server with one account, and this desktop logged in to it: the saver needs it.
    void LogIn() {
        testsupport::DeskLogin desk;
        desk.serverName = "DESKFS";
        desk.host = 19;
        desk.port = nwtest::TestPort(19);
        desk.network = "0000D0D0";
        desk.user = "Robin";
        desk.password = "w1tness-pass";
        desk.windows = windows_;
        desk.folder = dir_.path();
        desk.logPath = dir_.file("nwserver.out");
        std::string why;
        server_ = testsupport::StartServerAndLogIn(desk, kBound, why);
        ASSERT_TRUE(server_) << why;
    }
    void Protect(bool on) { testsupport::WriteSaverProtection(windows_, on); }
    std::string file(const std::string& name) const { return dir_.file(name); }

    testsupport::TempFolder dir_;
    std::string windows_;
    std::unique_ptr<testsupport::XServer> x_;
    std::unique_ptr<Child> server_;
    std::vector<std::unique_ptr<Child>> children_;
};

// A window manager the desktop tests run under; program nullptr: none.
struct Manager {
    const char* name;
    const char* program;
};

// The desktop, logged in and unprotected, on a white root (so that whatever covers it shows),
// under the parameter's window manager once it has taken the root window.
class ManagedDesktopTest : public DesktopTest, public ::testing::WithParamInterface<Manager> {
protected:
    void SetUp() override {
        DesktopTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        const Manager& m = GetParam();
        if (m.program && Which(m.program).empty()) GTEST_SKIP() << m.program << " is not installed";
        LogIn();
        Protect(false);
        ASSERT_EQ(x_->run({Program("dwxwitness"), "whiteroot"}), 0);
        if (m.program) {
            start("wm", {Which(m.program)});
            ASSERT_TRUE(testsupport::WaitFor(
                [&] {
                    return x_->run({Program("dwxwitness"), "wm"}) == 0;
                },
                kBound))
                << m.program << " never took the root window";
        }
    }
};

// No window manager, openbox and twm: one stacking manager that answers the full-screen and
// move requests, and one that answers neither.
inline auto EveryManager() {
    return ::testing::Values(Manager{"none", nullptr}, Manager{"openbox", "openbox"}, Manager{"twm", "twm"});
}
inline std::string ManagerName(const ::testing::TestParamInfo<Manager>& info) { return info.param.name; }

}  // namespace desktop

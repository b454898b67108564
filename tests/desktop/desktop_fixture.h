// The desktop tests' world: a private Xvfb, the built programs as child processes whose output
// is read line by line, a second X client (dwxwitness) that reports what it receives, and a
// Windows directory logged in to a file server of its own. Every process is started here and
// ended here, by its process id.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "../nwtest/exec_args.h"
#include "../nwtest/nwtest.h"

namespace desktop {

using Clock = std::chrono::steady_clock;
// The bound of every wait for something that should happen: generous, for loaded machines.
constexpr int kBound = 20000;

// dwdesk is built in its folder's build folder, the other programs at the top of the build.
inline std::string Program(const std::string& name) {
    return std::string(DW_BUILD_DIR) + "/" + (name == "dwdesk" ? "dwdesk/dwdesk" : name);
}

inline std::string Which(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::istringstream dirs(path ? path : "/usr/bin:/bin");
    for (std::string dir; std::getline(dirs, dir, ':');) {
        const std::string candidate = dir + "/" + program;
        if (!dir.empty() && ::access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    return "";
}

inline bool PollUntil(const std::function<bool()>& done, int timeoutMs) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done()) {
        if (Clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    return true;
}

inline std::string ReadFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

inline int CountOf(const std::string& text, const std::string& part) {
    int n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
    return n;
}

// A child process with its own output file. It gets this process's environment without
// DISPLAY, XSCREENSAVER_WINDOW and the DW_ variables, plus `env`. Its standard input stays
// open for send(). Killed (SIGKILL) when still running at destruction.
class Child {
public:
    Child(std::vector<std::string> argv, const std::map<std::string, std::string>& env, std::string outPath)
        : out_(std::move(outPath)) {
        nwtest::ExecArgs exec(std::move(argv), env, [](const std::string& name) {
            return name == "DISPLAY" || name == "XSCREENSAVER_WINDOW" || name.rfind("DW_", 0) == 0;
        });
        int in[2];
        if (::pipe2(in, O_CLOEXEC) != 0) return;
        const int log = ::open(out_.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        pid_ = ::fork();
        if (pid_ == 0) {
            ::dup2(in[0], 0);
            ::dup2(log, 1);
            ::dup2(log, 2);
            ::setpgid(0, 0);
            ::execve(exec.program(), exec.argv(), exec.envp());
            ::_exit(127);
        }
        ::close(in[0]);
        ::close(log);
        input_ = in[1];
    }
    ~Child() {
        if (input_ >= 0) ::close(input_);
        if (running()) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, &status_, 0);
        }
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    pid_t pid() const { return pid_; }
    bool running() {
        if (pid_ <= 0 || reaped_) return false;
        if (::waitpid(pid_, &status_, WNOHANG) == pid_) reaped_ = true;
        return !reaped_;
    }
    void send(const std::string& line) {
        const std::string text = line + "\n";
        [[maybe_unused]] ssize_t n = ::write(input_, text.data(), text.size());
    }
    std::string output() const { return ReadFile(out_); }
    bool waitOutput(const std::string& part, int timeoutMs = kBound, int times = 1) const {
        return PollUntil([&] { return CountOf(output(), part) >= times; }, timeoutMs);
    }
    // The exit value once ended within `timeoutMs`; nothing when it runs on or a signal ended it.
    std::optional<int> waitExit(int timeoutMs) {
        if (!PollUntil([&] { return !running(); }, timeoutMs)) return std::nullopt;
        if (!WIFEXITED(status_)) return std::nullopt;
        return WEXITSTATUS(status_);
    }
    // How it ended, in words, for failure messages.
    std::string howEnded() const {
        if (!reaped_) return "still running";
        if (WIFSIGNALED(status_)) return "killed by signal " + std::to_string(WTERMSIG(status_));
        return "exit value " + std::to_string(WEXITSTATUS(status_));
    }
    void signal(int number) {
        if (running()) ::kill(pid_, number);
    }
    void stop(int timeoutMs = 5000) {
        if (!running()) return;
        ::kill(pid_, SIGTERM);
        if (!PollUntil([&] { return !running(); }, timeoutMs)) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, &status_, 0);
            reaped_ = true;
        }
    }

private:
    std::string out_;
    pid_t pid_ = -1;
    int input_ = -1;
    bool reaped_ = false;
    int status_ = 0;
};

// Xvfb on a free display number picked at random from 100 to 999; -noreset keeps the server's
// state when a client leaves.
class XServer {
public:
    explicit XServer(std::string logPath) : log_(std::move(logPath)) {}
    ~XServer() { stop(); }

    bool start(std::string& why, int width = 640, int height = 480) {
        std::random_device random;
        for (int attempt = 0; attempt < 20; ++attempt) {
            const int number = 100 + static_cast<int>(random() % 900);
            const std::string socket = "/tmp/.X11-unix/X" + std::to_string(number);
            const std::string lock = "/tmp/.X" + std::to_string(number) + "-lock";
            struct stat info {};
            if (::stat(socket.c_str(), &info) == 0 || ::stat(lock.c_str(), &info) == 0) continue;
            display_ = ":" + std::to_string(number);
            const std::string geometry = std::to_string(width) + "x" + std::to_string(height) + "x24";
            server_ = std::make_unique<Child>(
                std::vector<std::string>{Which("Xvfb"), display_, "-screen", "0", geometry, "-nolisten", "tcp", "-noreset"},
                std::map<std::string, std::string>{}, log_);
            const bool up = PollUntil(
                [&] { return !server_->running() || (::stat(socket.c_str(), &info) == 0 && xdotool({"getdisplaygeometry"}) == 0); },
                kBound);
            if (up && server_->running()) return true;
            server_->stop();
        }
        why = "Xvfb did not come up on any free display";
        return false;
    }
    // The server goes away at once, as when it crashes.
    void kill() {
        if (server_) server_->signal(SIGKILL);
        if (server_) server_->stop();
    }
    void stop() {
        if (server_) server_->stop();
        server_.reset();
    }
    const std::string& display() const { return display_; }

    int run(std::vector<std::string> argv) const {
        Child tool(std::move(argv), {{"DISPLAY", display_}}, log_);
        return tool.waitExit(kBound).value_or(-1);
    }
    int xdotool(std::vector<std::string> args) const {
        args.insert(args.begin(), Which("xdotool"));
        return run(std::move(args));
    }

private:
    std::string log_;
    std::string display_;
    std::unique_ptr<Child> server_;
};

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
        x_ = std::make_unique<XServer>(dir_.file("x.log"));
        std::string why;
        ASSERT_TRUE(x_->start(why)) << why;
    }
    void TearDown() override {
        children_.clear();
        if (server_) server_->stop();
        if (x_) x_->stop();
        if (HasFailure()) {
            for (const auto& entry : std::filesystem::directory_iterator(dir_.path())) {
                if (entry.path().extension() == ".out") std::cerr << entry.path().filename() << ":\n" << ReadFile(entry.path()) << "\n";
            }
        }
    }

    // A program of the build (or any program by path) on this X server, output to NAME.out.
    Child& start(const std::string& name, std::vector<std::string> argv, std::map<std::string, std::string> env = {}) {
        if (argv[0].find('/') == std::string::npos) argv[0] = Program(argv[0]);
        env.emplace("DISPLAY", x_->display());
        env.emplace("DW_WINDIR", windows_);
        env.emplace("DW_VIDEO", "sdl");
        children_.push_back(std::make_unique<Child>(std::move(argv), env, dir_.file(name + ".out")));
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
        const std::string accounts = dir_.file("accounts");
        const std::string password = "w1tness-pass";
        {
            Child add({Program("nwserver"), "--accounts", accounts, "--add-user", "Robin"}, {}, dir_.file("nwserver.out"));
            add.send(password);
            ASSERT_EQ(add.waitExit(kBound), 0);
        }
        const uint16_t port = nwtest::TestPort(19);
        server_ = std::make_unique<Child>(
            std::vector<std::string>{Program("nwserver"), "--name", "DESKFS", "--address", "127.0.19.1", "--port",
                                     std::to_string(port), "--network", "0000D0D0", "--accounts", accounts,
                                     "--state", dir_.file("server-state")},
            std::map<std::string, std::string>{}, dir_.file("nwserver.out"));
        nwtest::WriteNetCfg(windows_, "127.0.19.2", port, "0000D0D0", "PreferredServer=DESKFS\nServerAddress=127.0.19.1\n");
        const bool loggedIn = PollUntil(
            [&] {
                Child login({Program("nwlogin"), "DESKFS/robin"}, {{"DW_WINDIR", windows_}}, dir_.file("nwlogin.out"));
                login.send(password);
                return login.waitExit(kBound) == 0;
            },
            kBound);
        ASSERT_TRUE(loggedIn) << "nwlogin never succeeded";
    }
    void Protect(bool on) {
        std::ofstream(windows_ + "/CONTROL.INI") << "[Screen Saver.Driftwhorl]\nPWProtected=" << (on ? 1 : 0) << "\n\n"
                                                 << "[ScreenSaver]\nPassword=\n";
    }
    std::string file(const std::string& name) const { return dir_.file(name); }

    nwtest::TempDir dir_;
    std::string windows_;
    std::unique_ptr<XServer> x_;
    std::unique_ptr<Child> server_;
    std::vector<std::unique_ptr<Child>> children_;
};

}  // namespace desktop

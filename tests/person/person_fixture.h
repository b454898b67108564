// Running Driftwhorl as a person would: a private X server (Xvfb), the real programs as child
// processes, xdotool for the keyboard and mouse, and screenshots of the whole X screen.
// Every process is started here and ended here, by its process id.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/video/png_file.h"
#include "../nwtest/exec_args.h"

namespace person {

using Clock = std::chrono::steady_clock;

// The full path of `program` on PATH, or "" when it is not installed.
inline std::string Which(const std::string& program)
{
    const char* path = std::getenv("PATH");
    std::istringstream dirs(path ? path : "/usr/bin:/bin");
    for (std::string dir; std::getline(dirs, dir, ':');) {
        const std::string candidate = dir + "/" + program;
        if (!dir.empty() && ::access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    return "";
}

// Polls `done` every 50 ms until it holds or `timeoutMs` pass.
inline bool PollUntil(const std::function<bool()>& done, int timeoutMs)
{
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done()) {
        if (Clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

// A child process. It gets this process's environment without DISPLAY and the DW_ variables,
// plus `env`; its standard input is `input`, its output goes to `logPath`. Ended by its pid
// (SIGKILL) when it is still running at destruction.
class Child {
public:
    Child(std::vector<std::string> argv, const std::map<std::string, std::string>& env, const std::string& logPath,
          const std::string& input = "")
    {
        nwtest::ExecArgs exec(std::move(argv), env, [](const std::string& name) {
            return name == "DISPLAY" || name.rfind("DW_", 0) == 0;
        });
        int in[2];
        if (::pipe(in) != 0) return;
        const int log = ::open(logPath.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        pid_ = ::fork();
        if (pid_ == 0) {
            ::dup2(in[0], 0);
            ::dup2(log, 1);
            ::dup2(log, 2);
            ::close(in[1]);
            ::setpgid(0, 0);   // keeps terminal signals meant for the test away from it
            ::execve(exec.program(), exec.argv(), exec.envp());
            ::_exit(127);
        }
        ::close(in[0]);
        ::close(log);
        [[maybe_unused]] ssize_t written = ::write(in[1], input.data(), input.size());
        ::close(in[1]);
    }
    ~Child()
    {
        if (running()) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, &status_, 0);
        }
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    bool started() const { return pid_ > 0; }
    bool running()
    {
        if (pid_ <= 0 || reaped_) return false;
        if (::waitpid(pid_, &status_, WNOHANG) == pid_) reaped_ = true;
        return !reaped_;
    }
    // The exit value once the child has ended within `timeoutMs`; nothing when it has not,
    // or when a signal ended it.
    std::optional<int> waitExit(int timeoutMs)
    {
        if (!PollUntil([&] { return !running(); }, timeoutMs)) return std::nullopt;
        if (!reaped_ || !WIFEXITED(status_)) return std::nullopt;
        return WEXITSTATUS(status_);
    }
    // Asks the child to end (SIGTERM), and kills it when it does not within `timeoutMs`.
    void stop(int timeoutMs = 5000)
    {
        if (!running()) return;
        ::kill(pid_, SIGTERM);
        if (!PollUntil([&] { return !running(); }, timeoutMs)) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, &status_, 0);
            reaped_ = true;
        }
    }

private:
    pid_t pid_ = -1;
    bool reaped_ = false;
    int status_ = 0;
};

// Xvfb on a display number of its own, from the process id on; -noreset keeps the pointer
// where the tests put it when an X client leaves.
class XServer {
public:
    XServer(int width, int height, const std::string& logPath) : width_(width), height_(height), log_(logPath) {}
    ~XServer() { stop(); }

    bool start(std::string& why)
    {
        const std::string xvfb = Which("Xvfb");
        if (xvfb.empty()) {
            why = "Xvfb is not installed";
            return false;
        }
        for (int attempt = 0; attempt < 20; ++attempt) {
            const int number = 200 + static_cast<int>((::getpid() + attempt * 37) % 700);
            const std::string socket = "/tmp/.X11-unix/X" + std::to_string(number);
            const std::string lock = "/tmp/.X" + std::to_string(number) + "-lock";
            struct stat info{};
            if (::stat(socket.c_str(), &info) == 0 || ::stat(lock.c_str(), &info) == 0) continue;
            display_ = ":" + std::to_string(number);
            const std::string geometry = std::to_string(width_) + "x" + std::to_string(height_) + "x24";
            server_ = std::make_unique<Child>(
                std::vector<std::string>{xvfb, display_, "-screen", "0", geometry, "-nolisten", "tcp", "-noreset"},
                std::map<std::string, std::string>{}, log_);
            const bool up = PollUntil(
                [&] {
                    return !server_->running() ||
                           (::stat(socket.c_str(), &info) == 0 &&
                            Run({Which("xdotool"), "getdisplaygeometry"}, 5000) == 0);
                },
                15000);
            if (up && server_->running()) return true;
            server_->stop();
        }
        why = "Xvfb did not come up on any free display";
        return false;
    }
    void stop()
    {
        if (server_) server_->stop();
        server_.reset();
    }
    const std::string& display() const { return display_; }

    // Runs an X client to its end; its exit value, or -1.
    int Run(std::vector<std::string> argv, int timeoutMs = 30000) const
    {
        Child tool(std::move(argv), {{"DISPLAY", display_}}, log_);
        return tool.waitExit(timeoutMs).value_or(-1);
    }
    int Xdotool(std::vector<std::string> args) const
    {
        args.insert(args.begin(), Which("xdotool"));
        return Run(std::move(args));
    }
    // The whole X screen as it is now.
    std::optional<dw::video::Picture> Screenshot(const std::string& path) const
    {
        ::unlink(path.c_str());
        if (Run({Which("import"), "-window", "root", "png:" + path}) != 0) return std::nullopt;
        return dw::video::ReadPng(path);
    }

private:
    int width_;
    int height_;
    std::string log_;
    std::string display_;
    std::unique_ptr<Child> server_;
};

struct Box {
    int left = 0, top = 0, right = 0, bottom = 0;
    int centreX() const { return (left + right) / 2; }
    int centreY() const { return (top + bottom) / 2; }
};

// The share of pixels of `colour` (0x00RRGGBB) inside `box`.
inline double ShareOf(const dw::video::Picture& picture, const Box& box, uint32_t colour)
{
    int hits = 0, all = 0;
    for (int y = std::max(0, box.top); y < std::min(picture.height, box.bottom); ++y)
        for (int x = std::max(0, box.left); x < std::min(picture.width, box.right); ++x) {
            ++all;
            if (picture.pixels[static_cast<size_t>(y) * picture.width + x] == colour) ++hits;
        }
    return all ? static_cast<double>(hits) / all : 0.0;
}

// Whether two pictures differ anywhere outside `except`.
inline bool DifferOutside(const dw::video::Picture& a, const dw::video::Picture& b, const Box& except)
{
    if (a.width != b.width || a.height != b.height) return true;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x) {
            if (x >= except.left && x < except.right && y >= except.top && y < except.bottom) continue;
            const size_t i = static_cast<size_t>(y) * a.width + x;
            if (a.pixels[i] != b.pixels[i]) return true;
        }
    return false;
}

}  // namespace person

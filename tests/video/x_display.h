// A private X server (Xvfb) for tests of the sdl screen, and X tools run against it.
#pragma once

#include <sys/types.h>

#include <memory>
#include <string>
#include <vector>

namespace dw::video::testing {

class XvfbServer {
public:
    // Starts Xvfb with one screen of the given size on a display number it picks itself.
    // Null, with the reason in `why`, when Xvfb is not installed or does not come up.
    static std::unique_ptr<XvfbServer> Start(int width, int height, std::string& why);
    // Stops the server (SIGTERM to its process, then waits for it).
    ~XvfbServer();
    XvfbServer(const XvfbServer&) = delete;
    XvfbServer& operator=(const XvfbServer&) = delete;

    const std::string& display() const { return display_; }

private:
    XvfbServer(pid_t pid, std::string display) : pid_(pid), display_(std::move(display)) {}
    pid_t pid_;
    std::string display_;
};

// Whether `program` is found on PATH.
bool HaveProgram(const std::string& program);
// Runs a program to its end (at most 30 seconds) with DISPLAY set to `display`; its exit
// status, or -1 when it could not be run or did not finish.
int RunProgram(const std::vector<std::string>& argv, const std::string& display);

}  // namespace dw::video::testing

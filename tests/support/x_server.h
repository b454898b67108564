// A private X server (Xvfb) for the tests that need a display, and X tools run against it.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/child_process.h"
#include "platform/video/png_file.h"

namespace testsupport {

class XServer {
public:
    // Starts Xvfb with one screen of width x height on a display number it picks itself, once
    // it accepts clients; -noreset keeps the server's state when a client leaves. Its output and
    // that of the tools run against it go to `logPath`. Null, with the reason in `why`, when
    // Xvfb is not installed or does not come up.
    static std::unique_ptr<XServer> Start(int width, int height, const std::string& logPath, std::string& why);
    // Ends the server (SIGTERM, SIGKILL when it does not go).
    ~XServer();
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

    const std::string& display() const { return display_; }
    // The server goes away at once, as when it crashes.
    void kill();

    // Runs an X client to its end on this display; its exit value, or -1.
    int run(std::vector<std::string> argv, int timeoutMs = 30000) const;
    int xdotool(std::vector<std::string> args) const;
    // The whole X screen as it is now, through `path`.
    std::optional<dw::video::Picture> screenshot(const std::string& path) const;

private:
    explicit XServer(std::string logPath) : log_(std::move(logPath)) {}

    std::string log_;
    std::string display_;
    std::unique_ptr<ChildProcess> server_;
};

}  // namespace testsupport

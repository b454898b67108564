// A private Wayland compositor for the tests that need one: headless sway with the pixman
// renderer and no input devices, in a runtime folder of its own. Sway refuses to run as root,
// so it runs as the unprivileged user `nobody` (through setpriv), owning that folder; the tests
// (root or not) reach its sockets by path. Clients run against it: wtype for keys, grim for
// screenshots, swaymsg for its state.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/child_process.h"
#include "platform/video/png_file.h"

namespace testsupport {

class SwaySession {
public:
    struct Options {
        int outputs = 1;  // side by side, left to right
        int width = 640;  // of each output
        int height = 480;
        std::vector<std::string> configLines;  // added to the configuration (bindings, ...)
        // A virtual keyboard that stays for the whole session, so that the seat always has a
        // keyboard: without one, each wtype's keyboard would come and go with it, and its first
        // keys could reach a client before the client has its wl_keyboard again.
        bool keyboard = true;
    };

    // Why the compositor cannot run here (a missing program, not root), or "" when it can.
    static std::string Unavailable();
    // Starts sway and returns once its Wayland and IPC sockets are up and its outputs are
    // there, within `boundMs`. Its output and that of the clients run against it go to
    // `logPath`. Null, with the reason in `why`, when it does not come up.
    static std::unique_ptr<SwaySession> Start(const Options& options, const std::string& logPath, int boundMs,
                                              std::string& why);
    // Ends sway (SIGTERM, SIGKILL when it does not go) and removes its runtime folder.
    ~SwaySession();
    SwaySession(const SwaySession&) = delete;
    SwaySession& operator=(const SwaySession&) = delete;

    // What a client needs to reach it: XDG_RUNTIME_DIR and WAYLAND_DISPLAY.
    std::map<std::string, std::string> clientEnvironment() const;
    // A folder the compositor's user may write (for files its bindings make).
    const std::string& runtimeFolder() const { return runtime_; }
    // The compositor goes away at once, as when it crashes.
    void kill();
    bool running() const;
    // The compositor's process (for its CPU time), or -1.
    pid_t pid() const { return sway_ ? sway_->pid() : -1; }

    // Runs a client to its end; its exit value, or -1.
    int run(std::vector<std::string> argv, int timeoutMs = 30000) const;
    int wtype(std::vector<std::string> args) const;
    // swaymsg's answer (its standard output), nothing when it fails.
    std::optional<std::string> swaymsg(std::vector<std::string> args) const;
    // Every output as it shows now (grim), through `path`.
    std::optional<dw::video::Picture> screenshot(const std::string& path) const;

private:
    explicit SwaySession(std::string logPath) : log_(std::move(logPath)) {}

    std::string log_;
    std::string runtime_;
    std::string display_;  // the Wayland socket's name in runtime_
    std::string ipc_;      // the IPC socket's path
    std::unique_ptr<ChildProcess> sway_;
    std::unique_ptr<ChildProcess> keyboard_;
};

}  // namespace testsupport

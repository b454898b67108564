/*
 * Launches Xvfb as a child process and learns its display number through a pipe. Start waits for
 * that number, and the DISPLAY value built from it is what run hands to each tool. xdotool and
 * screenshot both go through run, so they share its log and its exit value convention.
 */
#include "tests/support/x_server.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>

namespace testsupport {

std::unique_ptr<XServer> XServer::Start(int width, int height, const std::string& logPath, std::string& why) {
    const std::string xvfb = Which("Xvfb");
    if (xvfb.empty()) {
        why = "Xvfb is not installed";
        return nullptr;
    }
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        why = "no pipe for Xvfb's display number";
        return nullptr;
    }
    // Xvfb writes the number of the display it took to -displayfd once it accepts clients.
    std::unique_ptr<XServer> server(new XServer(logPath));
    const std::string geometry = std::to_string(width) + "x" + std::to_string(height) + "x24";
    ChildProcess::Options options;
    options.inheritFd = fds[1];
    server->server_ =
        std::make_unique<ChildProcess>(std::vector<std::string>{xvfb, "-displayfd", std::to_string(fds[1]), "-screen",
                                                                "0", geometry, "-nolisten", "tcp", "-noreset"},
                                       std::map<std::string, std::string>{}, logPath, options);
    ::close(fds[1]);
    std::string number;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < deadline && number.find('\n') == std::string::npos) {
        pollfd ready{fds[0], POLLIN, 0};
        // Waiting in slices of 100 ms lets the loop check its deadline even when nothing arrives.
        if (::poll(&ready, 1, 100) <= 0) continue;
        char buffer[32];
        const ssize_t got = ::read(fds[0], buffer, sizeof buffer);
        // A read of 0 means no writer is left: our own write end is closed, so an Xvfb that dies
        // early ends the wait here instead of after 30 seconds.
        if (got <= 0) break;
        number.append(buffer, static_cast<size_t>(got));
    }
    ::close(fds[0]);
    if (number.find('\n') == std::string::npos || !server->server_->running()) {
        why = "Xvfb did not report its display";
        return nullptr;  // the server's process is ended with it
    }
    // The text "99\n" becomes ":99".
    server->display_ = ":" + number.substr(0, number.find('\n'));
    return server;
}

XServer::~XServer() {
    // server_ is still null if creating the process threw in Start.
    if (server_) server_->stop();
}

void XServer::kill() {
    if (!server_) return;
    server_->signal(SIGKILL);
    server_->stop();
}

int XServer::run(std::vector<std::string> argv, int timeoutMs) const {
    ChildProcess tool(std::move(argv), {{"DISPLAY", display_}}, log_, WithoutTestDisplay());
    return tool.waitExit(timeoutMs).value_or(-1);
}

int XServer::xdotool(std::vector<std::string> args) const {
    args.insert(args.begin(), "xdotool");
    return run(std::move(args));
}

std::optional<dw::video::Picture> XServer::screenshot(const std::string& path) const {
    ::unlink(path.c_str());
    // Any earlier file at this path was unlinked first, so the picture read below cannot be a
    // stale one.
    if (run({"import", "-window", "root", "png:" + path}) != 0) return std::nullopt;
    return dw::video::ReadPng(path);
}

}  // namespace testsupport

/*
 * Runs programs as child processes for tests that need an X server, with a time limit on each so
 * that a hung child does not hang the tests. An XvfbServer owns one Xvfb process from the spawn to
 * its destructor and learns its display number through a pipe. The caller hands that display to
 * RunProgram, which passes it on in a changed copy of the environment, leaving this process's own
 * as it is. Both ways of starting a child share ArgvOf and WaitFor.
 */
#include "x_display.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <sstream>
#include <thread>

extern char** environ;

namespace dw::video::testing {

namespace {

using Clock = std::chrono::steady_clock;

// Pointers into `args`, which must outlive them, ending with a null.
std::vector<char*> ArgvOf(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    return argv;
}

// Waits for a child up to `limit`; kills it (by its pid) when it takes longer.
int WaitFor(pid_t pid, std::chrono::milliseconds limit) {
    const auto deadline = Clock::now() + limit;
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (Clock::now() > deadline) {
            kill(pid, SIGKILL);
            // SIGKILL cannot be ignored, so this blocking wait is short; it reaps the child, which
            // would otherwise stay a zombie.
            waitpid(pid, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // A child ended by a signal has no exit status and gives -1, the same as one that ran out of
    // time.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

bool HaveProgram(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::istringstream dirs(path ? path : "/usr/bin:/bin");
    std::string dir;
    while (std::getline(dirs, dir, ':')) {
        if (!dir.empty() && access((dir + "/" + program).c_str(), X_OK) == 0) return true;
    }
    return false;
}

std::unique_ptr<XvfbServer> XvfbServer::Start(int width, int height, std::string& why) {
    if (!HaveProgram("Xvfb")) {
        why = "Xvfb is not installed";
        return nullptr;
    }
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
        why = "no pipe";
        return nullptr;
    }
    // Xvfb writes the display number it chose to -displayfd; that end must survive the exec.
    // (Another number than the pipe's own, so that dup2 makes a copy without close-on-exec.)
    const int childFd = fds[1] == 3 ? 4 : 3;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // With a pipe on 3 and 4, childFd is 3: the copy replaces the child's read end, which Xvfb has
    // no use for, and the parent's descriptors stay as they are.
    posix_spawn_file_actions_adddup2(&actions, fds[1], childFd);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    const std::string geometry = std::to_string(width) + "x" + std::to_string(height) + "x24";
    const std::vector<std::string> args = {"Xvfb", "-displayfd", std::to_string(childFd), "-screen", "0",
                                           geometry, "-nolisten", "tcp", "-noreset"};
    auto argv = ArgvOf(args);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, "Xvfb", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // While the parent held this write end open, read could not report end of file if Xvfb died
    // early.
    close(fds[1]);
    if (spawned != 0) {
        close(fds[0]);
        why = "Xvfb could not be started";
        return nullptr;
    }
    // From here each early return stops and reaps the process through the destructor.
    std::unique_ptr<XvfbServer> server(new XvfbServer(pid, ""));
    std::string number;
    const auto deadline = Clock::now() + std::chrono::seconds(30);
    while (Clock::now() < deadline && number.find('\n') == std::string::npos) {
        pollfd ready{fds[0], POLLIN, 0};
        // Short polls let the loop check its deadline even when nothing arrives.
        if (poll(&ready, 1, 100) <= 0) continue;
        char buffer[32];
        const ssize_t got = read(fds[0], buffer, sizeof buffer);
        if (got <= 0) break;
        number.append(buffer, static_cast<size_t>(got));
    }
    close(fds[0]);
    if (number.find('\n') == std::string::npos) {
        why = "Xvfb did not report its display";
        return nullptr;  // the destructor stops what was started
    }
    // The number may come in pieces, so only the newline shows it is whole: "99\n" becomes ":99".
    server->display_ = ":" + number.substr(0, number.find('\n'));
    return server;
}

XvfbServer::~XvfbServer() {
    kill(pid_, SIGTERM);
    WaitFor(pid_, std::chrono::seconds(10));  // kills it outright when it does not go in time
}

int RunProgram(const std::vector<std::string>& args, const std::string& display) {
    std::vector<std::string> environment;
    for (char** e = environ; *e != nullptr; ++e) {
        // Only a match at position 0 counts, so WAYLAND_DISPLAY is kept while an inherited DISPLAY
        // gives way to the new one.
        if (std::string(*e).rfind("DISPLAY=", 0) != 0) environment.emplace_back(*e);
    }
    environment.push_back("DISPLAY=" + display);
    // Taken once the list is complete, since another push_back could move the strings these
    // pointers refer to.
    auto envp = ArgvOf(environment);
    auto argv = ArgvOf(args);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return -1;
    return WaitFor(pid, std::chrono::seconds(30));
}

}  // namespace dw::video::testing

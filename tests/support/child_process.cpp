/*
 * Starts a program with fork and execve, feeds it through a pipe and follows it through its log
 * file and wait status. The constructor prepares arguments, pipe and logs, and the child only
 * redirects and executes. running() collects the exit status without blocking, and waiting,
 * signalling and stopping all go through it, so a process id is not used again once reaped.
 * exitValue() and howEnded() only read what was collected, so they need an earlier call that
 * noticed the end.
 */
#include "tests/support/child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <sstream>

#include "tests/support/exec_args.h"
#include "tests/support/wait_for.h"

namespace testsupport {

// Returns the first match in PATH order. Empty PATH entries are skipped rather than read as the
// current folder, and an unset PATH falls back to two usual folders.
std::string Which(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::istringstream dirs(path ? path : "/usr/bin:/bin");
    for (std::string dir; std::getline(dirs, dir, ':');) {
        const std::string candidate = dir + "/" + program;
        if (!dir.empty() && ::access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    return "";
}

std::string BuiltProgram(const std::string& name) { return std::string(DW_BUILD_DIR) + "/" + name; }

// rfind with position 0 can match only at the start: DW_WINDIR is named, MY_DW_X is not.
bool DisplayOrDwVariable(const std::string& name) {
    return name == "DISPLAY" || name == "WAYLAND_DISPLAY" || name == "WAYLAND_SOCKET" ||
           name == "XSCREENSAVER_WINDOW" || name.rfind("DW_", 0) == 0;
}

// Counts without overlap, since the search goes on behind each match: "aa" occurs once in "aaa".
// `part` must not be empty, or the search would never advance.
int CountOf(const std::string& text, const std::string& part) {
    int n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
    return n;
}

namespace {

// Appending lets several programs, or both outputs of one, share a log without overwriting each
// other.
int OpenLog(const std::string& path) { return ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600); }

}  // namespace

ChildProcess::ChildProcess(std::vector<std::string> argv, const std::map<std::string, std::string>& env,
                           std::string outPath)
    : ChildProcess(std::move(argv), env, std::move(outPath), Options{}) {}

ChildProcess::ChildProcess(std::vector<std::string> argv, const std::map<std::string, std::string>& env,
                           std::string outPath, const Options& options)
    : outPath_(std::move(outPath)), errPath_(options.errPath.empty() ? outPath_ : options.errPath) {
    // A name that is not found stays as it is; execve then fails and the child ends with 127.
    if (!argv.empty() && argv[0].find('/') == std::string::npos) {
        const std::string found = Which(argv[0]);
        if (!found.empty()) argv[0] = found;
    }
    // Everything the child needs is made before fork: it only redirects and executes.
    ExecArgs exec(std::move(argv), env, options.leaveOut);
    int in[2];
    // Without close-on-exec, a child started later would inherit the write end, and this one would
    // not see the end of its input. If the pipe fails, pid_ stays -1 and started() is false.
    if (::pipe2(in, O_CLOEXEC) != 0) return;
    const int out = OpenLog(outPath_);
    const int err = options.errPath.empty() ? out : OpenLog(errPath_);
    pid_ = ::fork();
    if (pid_ == 0) {
        ::dup2(in[0], 0);
        ::dup2(out, 1);
        ::dup2(err, 2);
        // Clears close-on-exec in the child only, so the descriptor survives execve there and
        // stays as it was in the test.
        if (options.inheritFd >= 0) ::fcntl(options.inheritFd, F_SETFD, 0);
        ::setpgid(0, 0);
        ::execve(exec.program(), exec.argv(), exec.envp());
        ::_exit(127);
    }
    ::close(in[0]);
    ::close(out);
    // Both outputs may share one descriptor, which must be closed only once.
    if (err != out) ::close(err);
    input_ = in[1];
}

ChildProcess::~ChildProcess() {
    closeInput();
    kill();
}

// Once reaped, the id may belong to another process, so waitpid is not called again.
bool ChildProcess::running() {
    if (pid_ <= 0 || reaped_) return false;
    if (::waitpid(pid_, &status_, WNOHANG) == pid_) reaped_ = true;
    return !reaped_;
}

void ChildProcess::send(const std::string& text) {
    if (input_ < 0) return;
    [[maybe_unused]] ssize_t written = ::write(input_, text.data(), text.size());
}

void ChildProcess::closeInput() {
    if (input_ >= 0) ::close(input_);
    input_ = -1;
}

// Counts in the whole log, including text that was there before this child or came from others
// sharing the file.
bool ChildProcess::waitOutput(const std::string& part, int timeoutMs, int times) const {
    return WaitFor([&] { return CountOf(output(), part) >= times; }, timeoutMs);
}

std::optional<int> ChildProcess::waitExit(int timeoutMs) {
    if (!WaitFor([&] { return !running(); }, timeoutMs)) return std::nullopt;
    return exitValue();
}

std::optional<int> ChildProcess::exitValue() const {
    if (!reaped_ || !WIFEXITED(status_)) return std::nullopt;
    return WEXITSTATUS(status_);
}

std::string ChildProcess::howEnded() const {
    if (!reaped_) return "still running";
    if (WIFSIGNALED(status_)) return "killed by signal " + std::to_string(WTERMSIG(status_));
    return "exit value " + std::to_string(WEXITSTATUS(status_));
}

void ChildProcess::signal(int number) {
    // Asking running() first reaps a child that has just ended, so no signal goes to a stale id.
    if (running()) ::kill(pid_, number);
}

void ChildProcess::stop(int timeoutMs) {
    if (!running()) return;
    ::kill(pid_, SIGTERM);
    if (!WaitFor([&] { return !running(); }, timeoutMs)) kill();
}

// SIGKILL cannot be caught or ignored, so the blocking wait that follows ends and leaves no
// zombie.
void ChildProcess::kill() {
    if (!running()) return;
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, &status_, 0);
    reaped_ = true;
}

}  // namespace testsupport

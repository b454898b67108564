/*
 * Spawns one child at a time and collects its exit status. pid_ carries the state: start() sets
 * it, and reap(), wait() and stop() put it back to -1 once they are done with the child, which
 * makes further calls to them harmless no-ops. A caller either polls with reap() or blocks in
 * wait(); the destructor falls back on stop().
 */
#include "launcher/saver_process.h"

#include <signal.h>
#include <spawn.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>

extern char** environ;

namespace dwdesk {

SaverProcess::~SaverProcess() { stop(); }

bool SaverProcess::start(const std::string& program, const std::string& argument, std::string& error) {
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none;
    sigemptyset(&none);
    sigset_t all;
    sigfillset(&all);
    // Blocked and ignored signals are inherited through exec. A child that started with SIGTERM
    // blocked would not react to the first signal of stop() and would use up the whole grace time.
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    std::string arg0 = program;
    std::string arg1 = argument;
    char* argv[] = {arg0.data(), arg1.data(), nullptr};
    pid_t pid = -1;
    // posix_spawn does not search PATH, and it returns the error number itself, hence
    // strerror(result) and not errno.
    const int result = posix_spawn(&pid, program.c_str(), nullptr, &attributes, argv, environ);
    posix_spawnattr_destroy(&attributes);
    if (result != 0) {
        error = "cannot run " + program + ": " + strerror(result);
        return false;
    }
    pid_ = pid;
    program_ = program;
    return true;
}

void SaverProcess::describe(int status, std::string& how, bool& success) const {
    success = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    if (WIFEXITED(status)) {
        how = program_ + " ended with exit value " + std::to_string(WEXITSTATUS(status));
    } else if (WIFSIGNALED(status)) {
        how = program_ + " was ended by signal " + std::to_string(WTERMSIG(status)) + " (" +
              strsignal(WTERMSIG(status)) + ")";
    } else {
        how = program_ + " ended";
    }
}

bool SaverProcess::reap(std::string& how, bool& success) {
    if (pid_ <= 0) return false;
    int status = 0;
    const pid_t got = ::waitpid(pid_, &status, WNOHANG);
    // Zero means the child still runs and -1 that the call failed; pid_ is kept in both cases.
    if (got != pid_) return false;
    pid_ = -1;
    // An exit value of 3 is stored as 3, an end by signal 15 as 128 + 15 = 143.
    lastExit_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    describe(status, how, success);
    return true;
}

// Blocks until the child ends, starting over when a signal interrupts the call. Unlike reap(), it
// leaves lastExit_ as it was.
int SaverProcess::wait() {
    if (pid_ <= 0) return 0;
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    pid_ = -1;
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return 1;
}

void SaverProcess::stop() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kStopGraceMs);
    int status = 0;
    // waitpid gives 0 while the child runs, so the loop ends within about 20 ms of the child's
    // end. After SIGKILL a blocking waitpid collects the child, so that no zombie stays behind.
    while (::waitpid(pid_, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    pid_ = -1;
}

}  // namespace dwdesk

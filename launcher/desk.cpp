#include "launcher/desk.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/signalfd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <iostream>
#include <memory>

#include "launcher/desk_settings.h"
#include "launcher/idle_watch.h"
#include "platform/kernel/windows_directory.h"
#include "launcher/saver_process.h"
#include "platform/video/x_errors.h"

namespace dwdesk {

namespace {

using Clock = std::chrono::steady_clock;

// The saver running now, for the X server's end (which may come in the middle of anything).
std::atomic<pid_t> runningSaver{0};
static_assert(std::atomic<pid_t>::is_always_lock_free);

void EndRunningSaver() {
    if (const pid_t pid = runningSaver.load(); pid > 0) ::kill(pid, SIGTERM);
}

// SIGCHLD, SIGTERM, SIGINT and SIGHUP as a file descriptor; they are blocked for the rest of
// the process (the saver gets the default mask back).
int SignalDescriptor() {
    sigset_t set;
    sigemptyset(&set);
    for (int s : {SIGCHLD, SIGTERM, SIGINT, SIGHUP}) sigaddset(&set, s);
    sigprocmask(SIG_BLOCK, &set, nullptr);
    return ::signalfd(-1, &set, SFD_CLOEXEC | SFD_NONBLOCK);
}

// The signals that arrived: bit 1 << signal.
unsigned TakeSignals(int fd) {
    unsigned seen = 0;
    signalfd_siginfo info;
    while (::read(fd, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
        if (info.ssi_signo < 32) seen |= 1u << info.ssi_signo;
    }
    return seen;
}

void Say(const std::string& line) { std::cerr << "dwdesk: " << line << "\n"; }

std::string Describe(const DeskSettings& settings) {
    if (!settings.active) return "the screen saver is off (ScreenSaveActive=0 in WIN.INI)";
    if (settings.saver.empty()) return "no saver is selected (SCRNSAVE.EXE in SYSTEM.INI)";
    // A saver that cannot be run is said now, when it is selected or at start, not first at
    // the end of an idle time nobody watches.
    std::string error;
    if (FindSaverProgram(settings.saver, error).empty()) return error;
    return "running " + settings.saver + " after " + std::to_string(settings.timeoutSeconds) + " s idle";
}

// The request line of `dwdesk --activate`: a named pipe in the Windows directory, which only
// its owner can write to. Made by the watching dwdesk and removed at its end.
class ActivateRequests {
public:
    ActivateRequests() : path_(ActivatePipePath()) {
        ::unlink(path_.c_str());  // one left by a dwdesk that was killed (the lock says none runs)
        if (::mkfifo(path_.c_str(), 0600) != 0) return;
        // Read and write, so the pipe never reads as ended when a writer closes it.
        fd_ = ::open(path_.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    }
    ~ActivateRequests() {
        if (fd_ >= 0) ::close(fd_);
        ::unlink(path_.c_str());
    }
    ActivateRequests(const ActivateRequests&) = delete;
    ActivateRequests& operator=(const ActivateRequests&) = delete;
    int fd() const { return fd_; }
    // Whether a request came (every request waiting is taken).
    bool take() {
        bool asked = false;
        char buffer[64];
        while (fd_ >= 0 && ::read(fd_, buffer, sizeof buffer) > 0) asked = true;
        return asked;
    }

private:
    std::string path_;
    int fd_ = -1;
};

// How long dwdesk looks again at a server whose screen saver another program turned off.
constexpr int kYieldedLookMs = 2000;

}  // namespace

long BackoffMs(int failuresInARow) {
    if (failuresInARow <= 0) return 0;
    long ms = kFirstBackoffMs;
    for (int i = 1; i < failuresInARow && ms < kLongestBackoffMs; ++i) ms *= 2;
    return ms < kLongestBackoffMs ? ms : kLongestBackoffMs;
}

int WatchDesk() {
    const int signals = SignalDescriptor();
    std::string error;
    std::unique_ptr<IdleWatch> watch = OpenIdleWatch(error);
    if (!watch) {
        Say(error);
        return 1;
    }
    dw::video::AddDisplayLostAction(EndRunningSaver);
    Say("the idle time comes from " + watch->source());

    const std::string directory = dw::kernel::WindowsDirectory();
    const int notify = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    if (notify < 0 || ::inotify_add_watch(notify, directory.c_str(),
                                          IN_CLOSE_WRITE | IN_MOVED_TO | IN_CREATE | IN_DELETE | IN_MOVED_FROM) < 0) {
        Say("cannot watch " + directory + " for changes; the profiles are read at start and on SIGHUP only");
    }

    DeskSettings settings;
    std::string described;
    int timeout = -1;
    auto apply = [&] {
        settings = ReadDeskSettings();
        const int wanted = settings.active && !settings.saver.empty() ? settings.timeoutSeconds : 0;
        // Set again only when it changed: a new idle notice counts from its setting, and a change
        // of any other file of the directory must not put the count back. The X server's timeout
        // is looked at each time, as another program may have turned it off.
        if (wanted != timeout) watch->setTimeout(wanted);
        else watch->heldElsewhere();
        timeout = wanted;
        const std::string now = Describe(settings);
        if (now != described) Say(now);
        described = now;
    };
    apply();

    ActivateRequests requests;
    if (requests.fd() < 0) Say("cannot make " + ActivatePipePath() + "; dwdesk --activate will not reach this dwdesk");
    SaverProcess saver;
    int failures = 0;
    Clock::time_point notBefore = Clock::now();
    // A start that waits for a time of its own, done then if the session is still idle: the
    // idle time again from the end of a saver that ended with no input since (the idle notice
    // comes only once per idle time), or the end of a failed saver's back-off.
    constexpr Clock::time_point kNever = Clock::time_point::max();
    Clock::time_point startAt = kNever;
    int exitValue = 0;
    for (;;) {
        pollfd fds[4] = {
            {watch->fd(), POLLIN, 0}, {signals, POLLIN, 0}, {requests.fd(), POLLIN, 0}, {notify, POLLIN, 0}};
        // Notices already read into the client library's queue are not seen by poll: look at them first.
        bool activated = watch->takeActivation();
        int waitMs = watch->heldElsewhere() ? kYieldedLookMs : -1;
        if (startAt != kNever) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(startAt - Clock::now()).count() + 1;
            const int ms = static_cast<int>(std::max<long long>(0, std::min<long long>(left, 1 << 30)));
            waitMs = waitMs < 0 ? ms : std::min(waitMs, ms);
        }
        if (!activated && !watch->lost(error)) ::poll(fds, notify >= 0 ? 4 : 3, waitMs);
        // `dwdesk --activate`: now, without the idle time and without a failed run's wait.
        const bool asked = requests.take();
        if (asked) activated = true;

        const unsigned arrived = TakeSignals(signals);
        if (arrived & ((1u << SIGTERM) | (1u << SIGINT))) break;
        if (notify >= 0 && (fds[3].revents & POLLIN)) {
            char buffer[4096];
            while (::read(notify, buffer, sizeof buffer) > 0) {
            }
            apply();
        }
        if (arrived & (1u << SIGHUP)) apply();
        if (watch->takeActivation()) activated = true;
        if (watch->lost(error)) {
            // The session ended under dwdesk (its compositor, its idle monitor): so does its saver.
            Say(error + "; ending");
            exitValue = 1;
            break;
        }
        if (arrived & (1u << SIGCHLD)) {
            std::string how;
            bool success = false;
            if (saver.reap(how, success)) {
                runningSaver = 0;
                Say(how);
                failures = success ? 0 : failures + 1;
                notBefore = Clock::now() + std::chrono::milliseconds(BackoffMs(failures));
                if (!success)
                    Say("the saver is not started again for " + std::to_string(BackoffMs(failures) / 1000) + " s");
                // The idle time counts again from the saver's end. A saver dismissed by input is
                // started by the next idle notice, a whole idle time after that input; one that
                // ended while the session stayed idle gets no new notice, so its own time is kept.
                if (watch->on() && timeout > 0)
                    startAt = std::max(Clock::now() + std::chrono::seconds(timeout), notBefore);
                else startAt = kNever;
            }
        }
        if (startAt != kNever && Clock::now() >= startAt) {
            startAt = kNever;
            if (watch->on()) activated = true;
        }
        if (!activated) continue;
        if (saver.running() || !settings.active || settings.saver.empty()) continue;
        if (!asked && Clock::now() < notBefore) {
            // Within a failed saver's back-off: started at its end if the session is still idle.
            startAt = notBefore;
            continue;
        }
        startAt = kNever;
        const std::string program = FindSaverProgram(settings.saver, error);
        if (program.empty() || !saver.start(program, "/s", error)) {
            Say(error);
            ++failures;
            notBefore = Clock::now() + std::chrono::milliseconds(BackoffMs(failures));
            startAt = notBefore;
            continue;
        }
        runningSaver = saver.pid();
        Say(std::string(asked ? "asked: started " : "idle: started ") + program + " /s (process " +
            std::to_string(saver.pid()) + ")");
    }
    saver.stop();
    runningSaver = 0;
    watch->restore();
    if (notify >= 0) ::close(notify);
    return exitValue;
}

std::string ActivatePipePath() { return dw::kernel::WindowsDirectory() + "/DWDESK.ACT"; }

int AskToActivate() {
    const std::string path = ActivatePipePath();
    // Without a reader (no dwdesk watching) opening for writing fails with ENXIO, at once.
    const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        Say("no dwdesk is watching " + dw::kernel::WindowsDirectory());
        return 1;
    }
    const char request = 'a';
    const bool sent = ::write(fd, &request, 1) == 1;
    ::close(fd);
    if (!sent) Say("cannot ask the watching dwdesk through " + path);
    return sent ? 0 : 1;
}

int RunSelectedSaver(const std::string& argument) {
    std::string error;
    const std::string program = FindSaverProgram(ReadDeskSettings().saver, error);
    if (program.empty()) {
        Say(error);
        return kCouldNotRun;
    }
    const int signals = SignalDescriptor();
    SaverProcess saver;
    if (!saver.start(program, argument, error)) {
        Say(error);
        return kCouldNotRun;
    }
    for (;;) {
        pollfd fd{signals, POLLIN, 0};
        ::poll(&fd, 1, -1);
        const unsigned arrived = TakeSignals(signals);
        if (arrived & ((1u << SIGTERM) | (1u << SIGINT))) {
            saver.stop();
            return 128 + SIGTERM;
        }
        std::string how;
        bool success = false;
        if ((arrived & (1u << SIGCHLD)) && saver.reap(how, success)) {
            // A setup that ran ends with 1: that is no failure to report.
            if (!success && !(argument == "/c" && saver.lastExit() == 1)) Say(how);
            return saver.lastExit();
        }
    }
}

}  // namespace dwdesk

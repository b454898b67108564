/*
 * Runs a headless sway as an unprivileged user in a runtime folder of its own and drives it
 * through command line clients. Start writes the configuration, launches the compositor and polls
 * until its sockets and outputs appear; the socket names found there are what clientEnvironment
 * and swaymsg later use. Each client is a short-lived child process given that environment, with
 * the variables of the test's own session left out. The session object owns the processes and the
 * folder, so dropping it ends both.
 */
#include "tests/support/sway_session.h"

#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "tests/support/wait_for.h"

namespace testsupport {

namespace {

// The unprivileged user sway runs as.
constexpr uid_t kNobody = 65534;
constexpr gid_t kNoGroup = 65534;

// The variables of the test's own session that a program on this compositor must not see.
bool SessionVariable(const std::string& name) {
    // The WLR_ test is a prefix match, so settings meant for an outer compositor do not leak in;
    // the ones sway needs are passed explicitly.
    return DisplayOrDwVariable(name) || name == "WAYLAND_DISPLAY" || name == "SWAYSOCK" || name == "XDG_RUNTIME_DIR" ||
           name.rfind("WLR_", 0) == 0;
}

}  // namespace

// Gives the reason a session cannot run here, or an empty string when it can; Start passes the
// reason on through `why`.
std::string SwaySession::Unavailable() {
    for (const char* program : {"sway", "swaymsg", "setpriv", "wtype", "grim"})
        if (Which(program).empty()) return std::string(program) + " is not installed";
    if (::geteuid() != 0) return "starting sway as another user needs root";
    return "";
}

std::unique_ptr<SwaySession> SwaySession::Start(const Options& options, const std::string& logPath, int boundMs,
                                                std::string& why) {
    if (why = Unavailable(); !why.empty()) return nullptr;
    // From here on an early return destroys the session, and its destructor stops whatever was
    // started and removes the folder.
    std::unique_ptr<SwaySession> session(new SwaySession(logPath));
    // The runtime folder belongs to the compositor's user; its parent must let it through.
    char pattern[] = "/tmp/dwsway-XXXXXX";
    if (::mkdtemp(pattern) == nullptr) {
        why = "no runtime folder";
        return nullptr;
    }
    session->runtime_ = pattern;
    const std::string config = session->runtime_ + "/config";
    {
        // The inner block closes the stream, so the configuration is completely on disk before
        // sway is launched.
        std::ofstream out(config);
        out << "xwayland disable\n";
        // Outputs stand side by side: at width 800 HEADLESS-1 is at x 0 and HEADLESS-2 at x 800.
        for (int i = 0; i < options.outputs; ++i)
            out << "output HEADLESS-" << i + 1 << " resolution " << options.width << "x" << options.height
                << " position " << i * options.width << " 0\n";
        for (const std::string& line : options.configLines) out << line << "\n";
    }
    if (::chown(session->runtime_.c_str(), kNobody, kNoGroup) != 0 || ::chmod(session->runtime_.c_str(), 0700) != 0 ||
        ::chown(config.c_str(), kNobody, kNoGroup) != 0) {
        why = "cannot give the runtime folder to the compositor's user";
        return nullptr;
    }
    ChildProcess::Options quiet;
    quiet.leaveOut = SessionVariable;
    // setpriv switches user and then executes sway in the same process, so the child held here is
    // the compositor itself.
    session->sway_ = std::make_unique<ChildProcess>(
        std::vector<std::string>{Which("setpriv"), "--reuid=" + std::to_string(kNobody),
                                 "--regid=" + std::to_string(kNoGroup), "--clear-groups", Which("sway"), "-c", config},
        std::map<std::string, std::string>{{"XDG_RUNTIME_DIR", session->runtime_},
                                           {"HOME", session->runtime_},
                                           {"WLR_BACKENDS", "headless"},
                                           {"WLR_LIBINPUT_NO_DEVICES", "1"},
                                           {"WLR_RENDERER", "pixman"},
                                           {"WLR_HEADLESS_OUTPUTS", std::to_string(options.outputs)}},
        logPath, quiet);

    // Up: both sockets in the folder, and swaymsg sees every output.
    const bool up = WaitFor(
        [&] {
            // A compositor that has died ends the wait at once instead of using up the bound; the
            // running() check after the wait turns this into a failure.
            if (!session->sway_->running()) return true;
            for (const auto& entry : std::filesystem::directory_iterator(session->runtime_)) {
                const std::string name = entry.path().filename();
                // The compositor keeps a lock file beside its socket, such as wayland-1.lock
                // beside wayland-1, which must not be taken for the display.
                if (name.rfind("wayland-", 0) == 0 && name.find(".lock") == std::string::npos) session->display_ = name;
                if (name.rfind("sway-ipc.", 0) == 0) session->ipc_ = entry.path();
            }
            // swaymsg needs ipc_, so it is asked only once both sockets have been seen.
            if (session->display_.empty() || session->ipc_.empty()) return false;
            auto outputs = session->swaymsg({"-t", "get_outputs", "-r"});
            return outputs && CountOf(*outputs, "\"HEADLESS-") >= options.outputs;
        },
        boundMs);
    if (!up || !session->sway_->running()) {
        why = "sway did not come up: " + ReadFile(logPath);
        return nullptr;
    }
    if (options.keyboard) {
        // The virtual keyboard exists only as long as its client, so wtype is kept sleeping for
        // 3600000 ms, one hour.
        session->keyboard_ = std::make_unique<ChildProcess>(std::vector<std::string>{Which("wtype"), "-s", "3600000"},
                                                            session->clientEnvironment(), logPath, quiet);
        const bool keyboard = WaitFor(
            [&] {
                auto seats = session->swaymsg({"-t", "get_seats", "-r"});
                return !session->keyboard_->running() || (seats && seats->find("keyboard") != std::string::npos);
            },
            boundMs);
        if (!keyboard || !session->keyboard_->running()) {
            why = "the session's virtual keyboard did not come up";
            return nullptr;
        }
    }
    return session;
}

SwaySession::~SwaySession() {
    // The keyboard is a client of sway and goes first; the folder is removed last, once sway no
    // longer uses it. The error code keeps a failed removal from throwing out of the destructor.
    keyboard_.reset();
    if (sway_) sway_->stop();
    if (!runtime_.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(runtime_, ignored);
    }
}

std::map<std::string, std::string> SwaySession::clientEnvironment() const {
    return {{"XDG_RUNTIME_DIR", runtime_}, {"WAYLAND_DISPLAY", display_}};
}

void SwaySession::kill() {
    if (!sway_) return;
    sway_->signal(SIGKILL);
    sway_->stop();
}

bool SwaySession::running() const { return sway_ && sway_->running(); }

// Gives the program's exit code, or -1 when it has not ended within timeoutMs.
int SwaySession::run(std::vector<std::string> argv, int timeoutMs) const {
    ChildProcess::Options options;
    options.leaveOut = SessionVariable;
    ChildProcess client(std::move(argv), clientEnvironment(), log_, options);
    return client.waitExit(timeoutMs).value_or(-1);
}

int SwaySession::wtype(std::vector<std::string> args) const {
    args.insert(args.begin(), "wtype");
    return run(std::move(args));
}

// Standard output goes to a temporary file of its own and errors to the log, so the returned text
// holds only the answer.
std::optional<std::string> SwaySession::swaymsg(std::vector<std::string> args) const {
    char answer[] = "/tmp/dwswaymsg-XXXXXX";
    const int fd = ::mkstemp(answer);
    if (fd < 0) return std::nullopt;
    ::close(fd);
    args.insert(args.begin(), {"swaymsg", "-s", ipc_});
    ChildProcess::Options options;
    options.leaveOut = SessionVariable;
    options.errPath = log_;
    std::optional<int> exit;
    {
        ChildProcess client(std::move(args), clientEnvironment(), answer, options);
        exit = client.waitExit(30000);
    }
    std::string text = ReadFile(answer);
    ::unlink(answer);
    // An empty optional also compares unequal to 0, so a timeout counts as a failure just like a
    // nonzero exit code.
    if (exit != 0) return std::nullopt;
    return text;
}

std::optional<dw::video::Picture> SwaySession::screenshot(const std::string& path) const {
    ::unlink(path.c_str());
    // The old file is gone by now, so a picture from an earlier call cannot pass for the new one.
    if (run({"grim", path}) != 0) return std::nullopt;
    return dw::video::ReadPng(path);
}

}  // namespace testsupport

// One run of a saver program as a child process: started, watched, asked to end.
#pragma once

#include <sys/types.h>

#include <string>

namespace dwdesk {

class SaverProcess {
public:
    SaverProcess() = default;
    // Ends a child still running (SIGTERM, then SIGKILL after kStopGraceMs).
    ~SaverProcess();
    SaverProcess(const SaverProcess&) = delete;
    SaverProcess& operator=(const SaverProcess&) = delete;

    // Runs `program argument`, with the default signal handling and mask; false with the reason.
    bool start(const std::string& program, const std::string& argument, std::string& error);
    bool running() const { return pid_ > 0; }
    pid_t pid() const { return pid_; }
    // Collects the child when it has ended; true then, with how it ended in words and
    // whether that was a success (exit value 0).
    bool reap(std::string& how, bool& success);
    // How the last reaped child ended: its exit value, or 128 + signal.
    int lastExit() const { return lastExit_; }
    // Waits for the child's end; its exit value, or 128 + signal.
    int wait();
    // SIGTERM, then SIGKILL when it has not ended after kStopGraceMs.
    void stop();

    static constexpr int kStopGraceMs = 3000;

private:
    void describe(int status, std::string& how, bool& success) const;

    pid_t pid_ = -1;
    int lastExit_ = 0;
    std::string program_;
};

}  // namespace dwdesk

// SIGTERM and SIGINT as something a program's loop can wait for: the signal handler writes a
// byte into a pipe (the one thing it may safely do), and the loop polls the pipe's read end
// beside its sockets.
#pragma once

namespace dw::fileserver {

// One a process, for as long as the program runs its loop. SIGPIPE is ignored from then on, so
// that a write to a closed socket fails instead of ending the program.
class StopSignal {
public:
    // Makes the pipe and sets the handlers; when the pipe cannot be made, ok() is false, no
    // handler is set and errno says why.
    StopSignal();
    // Closes the pipe. The handlers stay, so that a stop signal that comes while the program
    // ends is dropped rather than ending it with another exit value.
    ~StopSignal();
    StopSignal(const StopSignal&) = delete;
    StopSignal& operator=(const StopSignal&) = delete;

    bool ok() const { return readEnd_ >= 0; }
    // Readable once a stop signal came (and from then on).
    int fd() const { return readEnd_; }
    // Waits up to timeoutMs (forever when negative); true when a stop signal came, or when the
    // wait itself failed.
    bool wait(int timeoutMs) const;

private:
    int readEnd_ = -1;
};

}  // namespace dw::fileserver

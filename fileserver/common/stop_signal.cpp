/*
 * Turns SIGTERM and SIGINT into a byte in a pipe that wait() polls with a timeout. The byte is
 * never read, so after one signal each later wait returns true at once.
 */
#include "fileserver/common/stop_signal.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

namespace dw::fileserver {

namespace {

// The pipe's write end, for the handler.
volatile sig_atomic_t stopWriteEnd = -1;

extern "C" void OnStopSignal(int) {
    const int savedErrno = errno;
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(stopWriteEnd, &byte, 1);
    errno = savedErrno;
}

void SetHandler(int signal, void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, nullptr);
}

}  // namespace

StopSignal::StopSignal() {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) return;
    readEnd_ = ends[0];
    stopWriteEnd = ends[1];
    SetHandler(SIGTERM, OnStopSignal);
    SetHandler(SIGINT, OnStopSignal);
    SetHandler(SIGPIPE, SIG_IGN);
}

StopSignal::~StopSignal() {
    if (!ok()) return;
    const int writeEnd = stopWriteEnd;
    // The handlers stay installed, so a later signal must find -1 here and not a closed
    // descriptor's number that may have been reused.
    stopWriteEnd = -1;
    ::close(writeEnd);
    ::close(readEnd_);
}

bool StopSignal::wait(int timeoutMs) const {
    pollfd entry{readEnd_, POLLIN, 0};
    for (;;) {
        const int ready = ::poll(&entry, 1, timeoutMs);
        if (ready > 0) return true;
        if (ready == 0) return false;
        // EINTR polls again with the full timeout; other errors count as a stop.
        if (errno != EINTR) return true;
    }
}

}  // namespace dw::fileserver

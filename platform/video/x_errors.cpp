#include "platform/video/x_errors.h"

#include <X11/Xlib.h>
#include <X11/Xproto.h>
#include <errno.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cstring>

namespace dw::video {

namespace {

constexpr size_t kMaxLostActions = 4;
std::array<std::atomic<void (*)()>, kMaxLostActions> lostActions{};
std::atomic<unsigned long> watchedWindow{0};
std::atomic<bool> watchedLost{false};
std::atomic<uint64_t> errorCount{0};

void WriteAll(const char* text) {
    size_t left = std::strlen(text);
    while (left > 0) {
        const ssize_t n = ::write(STDERR_FILENO, text, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        text += n;
        left -= static_cast<size_t>(n);
    }
}

// Xlib calls this when the connection breaks; it must not return. Destructors and atexit
// handlers would call into SDL and Xlib on the dead connection again (that is how a program
// spins after its X server), so the process ends here with _exit.
int OnIoError(Display*) {
    WriteAll(program_invocation_short_name);
    WriteAll(": the X server went away; ending\n");
    for (auto& slot : lostActions) {
        if (auto action = slot.load()) action();
    }
    ::_exit(kExitDisplayLost);
}

int OnError(Display*, XErrorEvent* error) {
    errorCount.fetch_add(1, std::memory_order_relaxed);
    const unsigned long watched = watchedWindow.load();
    if (watched != 0 && error->resourceid == watched &&
        (error->error_code == BadWindow || error->error_code == BadDrawable)) {
        watchedLost = true;
    }
    return 0;
}

}  // namespace

void InstallXErrorHandlers() {
    XSetIOErrorHandler(OnIoError);
    XSetErrorHandler(OnError);
}

bool AddDisplayLostAction(void (*action)()) {
    for (auto& slot : lostActions) {
        void (*empty)() = nullptr;
        if (slot.compare_exchange_strong(empty, action)) return true;
        if (empty == action) return true;
    }
    return false;
}

void WatchWindow(unsigned long window) {
    watchedLost = false;
    watchedWindow = window;
}

bool WatchedWindowLost() { return watchedLost.load(); }

bool XWindowExists(unsigned long window) {
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) return false;
    InstallXErrorHandlers();
    XWindowAttributes attributes;
    const bool exists = XGetWindowAttributes(display, window, &attributes) != 0;
    XSync(display, False);
    XCloseDisplay(display);
    return exists;
}

uint64_t XErrorCount() { return errorCount.load(); }

}  // namespace dw::video

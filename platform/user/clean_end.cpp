#include "platform/user/clean_end.h"

#include <atomic>

#include "platform/user/activation.h"
#include "platform/user/startup.h"
#include "platform/user/window.h"

namespace dw::user {

namespace {

// Written from a signal handler: a lock-free atomic is all it may touch.
std::atomic<int> requests{0};
static_assert(std::atomic<int>::is_always_lock_free);
int handled = 0;

}  // namespace

void RequestCleanEnd() { requests.fetch_add(1, std::memory_order_relaxed); }

void HandleCleanEnd() {
    const int asked = requests.load(std::memory_order_relaxed);
    if (asked == handled) return;
    handled = asked;
    QuietActivation quiet;
    const std::vector<HWND> windows = Windows().zOrder();
    for (HWND hwnd : windows) {
        if (Find(hwnd)) DestroyWindow(hwnd);
    }
}

bool CleanEndRequested() { return requests.load(std::memory_order_relaxed) > 0; }

void ResetCleanEnd() {
    requests.store(0);
    handled = 0;
}

}  // namespace dw::user

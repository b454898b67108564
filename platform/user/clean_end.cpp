#include "platform/user/clean_end.h"

#include <atomic>

#include "platform/user/internal/activation.h"
#include "platform/user/startup.h"
#include "platform/user/internal/window.h"
#include "platform/user/user_state.h"

namespace dw::user {

namespace {

// Written from a signal handler: a lock-free atomic is all it may touch. The process's, not the
// session's: a signal may come at any moment, also while no session runs.
std::atomic<int> requests{0};
static_assert(std::atomic<int>::is_always_lock_free);

// The requests a session has seen: those made before it began count as handled.
struct CleanEndSeen {
    int atStart = requests.load(std::memory_order_relaxed);
    int handled = atStart;
};

CleanEndSeen& Seen() { return State().table<CleanEndSeen>(); }

}  // namespace

void RequestCleanEnd() { requests.fetch_add(1, std::memory_order_relaxed); }

void HandleCleanEnd() {
    const int asked = requests.load(std::memory_order_relaxed);
    CleanEndSeen& seen = Seen();
    if (asked == seen.handled) return;
    seen.handled = asked;
    QuietActivation quiet;
    const std::vector<HWND> windows = Windows().zOrder();
    for (HWND hwnd : windows) {
        if (Find(hwnd)) DestroyWindow(hwnd);
    }
}

void StartCleanEnd() { Seen(); }

bool CleanEndRequested() { return requests.load(std::memory_order_relaxed) != Seen().atStart; }

}  // namespace dw::user

/*
 * Keeps timers as records compared with the tick count, with no thread of their own. TakeDueTimer
 * makes a WM_TIMER when asked, so periods missed meanwhile collapse into one message, and
 * MillisecondsUntilNextTimer tells how long a wait may last. For a timer with a procedure the
 * message carries a token, by which CallTimerProc finds the record again.
 */
#include "platform/user/internal/timers.h"

#include <algorithm>
#include <vector>

#include "platform/user/internal/window.h"
#include "platform/user/user_state.h"

namespace dw::user {

namespace {

struct Timer {
    HWND hwnd = 0;
    UINT id = 0;
    DWORD elapse = 1;
    TIMERPROC proc = nullptr;
    DWORD last = 0;    // when it was set or last taken
    LPARAM token = 0;  // the lParam of its WM_TIMER when it has a procedure
};

struct TimerTable {
    std::vector<Timer> timers;
    UINT nextFreeId = 1;
    LPARAM nextToken = 1;
};

TimerTable& Table() { return State().table<TimerTable>(); }

// Elapsed time in unsigned 32-bit arithmetic, so that the wrap of the tick count is harmless.
DWORD Elapsed(const Timer& timer, DWORD now) { return now - timer.last; }

std::vector<Timer>::iterator FindTimer(HWND hwnd, UINT id) {
    auto& timers = Table().timers;
    return std::find_if(timers.begin(), timers.end(), [&](const Timer& t) { return t.hwnd == hwnd && t.id == id; });
}

}  // namespace

bool TakeDueTimer(MSG& msg, HWND filter, bool remove) {
    const DWORD now = GetTickCount();
    Timer* due = nullptr;
    DWORD mostOverdue = 0;
    for (Timer& timer : Table().timers) {
        if (filter && timer.hwnd != filter) continue;
        const DWORD elapsed = Elapsed(timer, now);
        if (elapsed < timer.elapse) continue;
        const DWORD overdue = elapsed - timer.elapse;
        // The most overdue timer goes first, so a short period cannot starve the others: 40 ms
        // late beats 20 ms late. On a tie the earlier record wins.
        if (!due || overdue > mostOverdue) {
            due = &timer;
            mostOverdue = overdue;
        }
    }
    if (!due) return false;
    msg = MSG{};
    msg.hwnd = due->hwnd;
    msg.message = WM_TIMER;
    msg.wParam = static_cast<WPARAM>(due->id);
    msg.lParam = due->token;
    msg.time = now;
    // The next period counts from now, not from when the timer fell due. Without `remove` it stays
    // due and is found again.
    if (remove) due->last = now;
    return true;
}

int MillisecondsUntilNextTimer() {
    const DWORD now = GetTickCount();
    // -1 means there is no timer to wait for.
    int soonest = -1;
    for (const Timer& timer : Table().timers) {
        const DWORD elapsed = Elapsed(timer, now);
        const int wait =
            elapsed >= timer.elapse ? 0 : static_cast<int>(std::min<DWORD>(timer.elapse - elapsed, 0x7FFFFFFF));
        if (soonest < 0 || wait < soonest) soonest = wait;
    }
    return soonest;
}

void KillTimersOf(HWND hwnd) {
    auto& timers = Table().timers;
    timers.erase(std::remove_if(timers.begin(), timers.end(), [hwnd](const Timer& t) { return t.hwnd == hwnd; }),
                 timers.end());
}

bool CallTimerProc(const MSG& msg) {
    for (const Timer& timer : Table().timers) {
        // Setting a timer again gives it a new token, so a WM_TIMER made for the earlier setting
        // no longer matches.
        if (timer.token == msg.lParam && timer.proc && timer.hwnd == msg.hwnd && timer.id == msg.wParam) {
            timer.proc(msg.hwnd, WM_TIMER, timer.id, GetTickCount());
            // The procedure may have set or killed timers, which can move the records, so the loop
            // must not go on.
            return true;
        }
    }
    return false;
}

}  // namespace dw::user

using namespace dw::user;

UINT SetTimer(HWND hwnd, UINT id, UINT elapse, TIMERPROC timerProc) {
    if (hwnd && !Find(hwnd)) return 0;
    TimerTable& table = Table();
    if (!hwnd) {
        // A timer without a window gets an identifier of its own; `id` is not used.
        do {
            id = table.nextFreeId++;
            // 0 is skipped when the counter wraps, as SetTimer returns 0 for failure.
            if (table.nextFreeId == 0) table.nextFreeId = 1;
        } while (FindTimer(0, id) != table.timers.end());
    }
    Timer timer;
    timer.hwnd = hwnd;
    timer.id = id;
    // A period of 0 becomes 1, or the timer would be due again the moment it was taken.
    timer.elapse = std::max<DWORD>(1, elapse);
    timer.proc = timerProc;
    timer.last = GetTickCount();
    timer.token = timerProc ? table.nextToken++ : 0;
    auto existing = FindTimer(hwnd, id);
    // The same window and id replace the old timer and restart its period.
    if (existing != table.timers.end()) {
        *existing = timer;
    } else {
        table.timers.push_back(timer);
    }
    // Id 0 is valid with a window and stays 0 in the table; 1 is returned only because 0 would
    // read as failure.
    return hwnd && id == 0 ? 1 : id;
}

BOOL KillTimer(HWND hwnd, UINT id) {
    auto& timers = Table().timers;
    auto it = FindTimer(hwnd, id);
    if (it == timers.end()) return FALSE;
    timers.erase(it);
    return TRUE;
}

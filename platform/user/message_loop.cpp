// Taking messages: GetMessage, PeekMessage and the waiting between them; posting.
#include "platform/kernel/clock.h"
#include "platform/user/clean_end.h"
#include "platform/user/internal/input.h"
#include "platform/user/internal/message_queue.h"
#include "platform/user/internal/painting.h"
#include "platform/user/internal/timers.h"
#include "platform/user/internal/window.h"
#include "platform/video/screen.h"
#include "platform/user/user_state.h"

namespace dw::user {

namespace {

// The longest a wait lasts, so that a clean end asked for by a signal handler (which cannot
// wake the screen safely) is seen soon.
constexpr int kLongestWaitMs = 100;
// With the test clock, timers become due only when a test moves the clock, possibly from
// another thread: look again often.
constexpr int kTestClockWaitMs = 10;

MSG Make(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    MSG msg{};
    msg.hwnd = hwnd;
    msg.message = message;
    msg.wParam = wParam;
    msg.lParam = lParam;
    msg.time = GetTickCount();
    msg.pt = AsyncCursor();
    return msg;
}

}  // namespace

void WaitForMessages() {
    int timeout = MillisecondsUntilNextTimer();
    const int longest = kernel::TestClockActive() ? kTestClockWaitMs : kLongestWaitMs;
    if (timeout < 0 || timeout > longest) timeout = longest;
    if (video::Screen* screen = video::TheScreen()) {
        screen->waitForInput(timeout);
    } else {
        Queue().waitForPost(timeout);
    }
}

bool NextMessage(MSG& msg, HWND filter, UINT min, UINT max, bool remove, bool wait) {
    for (;;) {
        HandleCleanEnd();
        DrainScreenInput();
        while (Queue().take(msg, filter, min, max, remove)) {
            // A message posted (from another thread) just as its window died is dropped.
            if (msg.hwnd == 0 || Find(msg.hwnd)) return true;
            if (!remove) Queue().removeMessagesFor(msg.hwnd);
        }
        int exitCode = 0;
        if (filter == 0 && Queue().takeQuit(exitCode, remove)) {
            msg = Make(0, WM_QUIT, static_cast<WPARAM>(exitCode), 0);
            return true;
        }
        SendPendingSetCursor();
        if (TakeInputMessage(msg, filter, min, max, remove)) return true;
        if (InRange(WM_PAINT, min, max)) {
            if (HWND hwnd = WindowNeedingPaint(filter)) {
                msg = Make(hwnd, WM_PAINT, 0, 0);
                return true;
            }
        }
        PresentIfChanged();
        if (InRange(WM_TIMER, min, max) && TakeDueTimer(msg, filter, remove)) return true;
        if (!wait) return false;
        WaitForMessages();
    }
}

}  // namespace dw::user

using namespace dw::user;

BOOL GetMessage(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax) {
    if (!msg) return FALSE;
    NextMessage(*msg, hwnd, filterMin, filterMax, true, true);
    return msg->message == WM_QUIT ? FALSE : TRUE;
}

BOOL PeekMessage(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeFlags) {
    MSG local{};
    const bool found = NextMessage(local, hwnd, filterMin, filterMax, (removeFlags & PM_REMOVE) != 0, false);
    if (found && msg) *msg = local;
    return found ? TRUE : FALSE;
}

BOOL PostMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (hwnd == 0xFFFF && OnMainThread()) {
        for (HWND top : Windows().zOrder()) PostMessage(top, message, wParam, lParam);
        return TRUE;
    }
    if (hwnd != 0 && !IsWindow(hwnd)) return FALSE;
    Queue().post(Make(hwnd, message, wParam, lParam));
    if (!OnMainThread()) {
        if (dw::video::Screen* screen = dw::video::TheScreen()) screen->wake();
    }
    return TRUE;
}

void PostQuitMessage(int exitCode) { Queue().postQuit(exitCode); }

BOOL InSendMessage(void) { return FALSE; }

// Sending and dispatching messages, and registered message numbers.
#include <map>
#include <string>

#include "platform/user/internal/timers.h"
#include "platform/user/internal/window.h"
#include "platform/user/user_state.h"
#include "win16/kernel.h"

namespace dw::user {

namespace {

struct RegisteredMessages {
    std::map<std::string, UINT> byName;  // names upper-cased with the ANSI rules
    // The next number to give out, from 0xC000 to 0xFFFF; 0 once they have run out.
    UINT next = 0xC000;
};

RegisteredMessages& Registered() { return State().table<RegisteredMessages>(); }

}  // namespace

}  // namespace dw::user

using namespace dw::user;

LRESULT SendMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    // 0xFFFF sends to the top-level windows. The loop runs over a copy of the list, since a
    // handler may create or destroy windows, and Find skips those that have gone meanwhile.
    if (hwnd == 0xFFFF) {
        const std::vector<HWND> tops = Windows().zOrder();
        for (HWND top : tops) {
            if (Find(top)) SendMessage(top, message, wParam, lParam);
        }
        return 0;
    }
    Window* window = Find(hwnd);
    if (!window || !window->proc) return 0;
    return window->proc(hwnd, message, wParam, lParam);
}

LRESULT CallWindowProc(WNDPROC proc, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    return proc ? proc(hwnd, message, wParam, lParam) : 0;
}

LONG DispatchMessage(const MSG* msg) {
    if (!msg) return 0;
    // A non-zero lParam is the token of a timer with a procedure. If no such timer is left, the
    // message goes on to the window procedure.
    if (msg->message == WM_TIMER && msg->lParam != 0 && CallTimerProc(*msg)) return 0;
    if (!msg->hwnd) return 0;
    return SendMessage(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

UINT RegisterWindowMessage(LPCSTR name) {
    if (!name || !*name) return 0;
    std::string key(name);
    // Names that differ only in case share one number.
    AnsiUpperBuff(key.data(), static_cast<UINT>(key.size()));
    RegisteredMessages& registered = Registered();
    auto it = registered.byName.find(key);
    if (it != registered.byName.end()) return it->second;
    if (registered.next == 0) return 0;  // all 16384 numbers are taken
    const UINT number = registered.next;
    // Stepping past 0xFFFF would leave the range, so 0 marks the end; names registered before are
    // still found above.
    registered.next = registered.next == 0xFFFF ? 0 : static_cast<UINT>(registered.next + 1);
    registered.byName.emplace(key, number);
    return number;
}

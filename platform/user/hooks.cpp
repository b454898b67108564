// Windows hooks: chains of procedure instances per hook type; WH_MSGFILTER is called by the
// modal loops through CallMsgFilter.
#include <algorithm>
#include <map>
#include <vector>

#include "platform/user/user_state.h"
#include "win16/kernel.h"
#include "win16/user.h"

namespace dw::user {

namespace {

// Per hook type, the newest hook first.
struct HookChains {
    std::map<int, std::vector<FARPROC>> chains;
};

std::map<int, std::vector<FARPROC>>& Chains() { return State().table<HookChains>().chains; }

LRESULT CallHook(FARPROC hook, int code, WPARAM wParam, LPARAM lParam) {
    auto proc = reinterpret_cast<HOOKPROC>(FarProcPointer(hook));
    return proc ? proc(code, wParam, lParam) : 0;
}

}  // namespace

}  // namespace dw::user

using namespace dw::user;

// Returns the hook that was installed before, which the new one passes messages on to.
FARPROC SetWindowsHook(int idHook, FARPROC hookProc) {
    if (!hookProc || !FarProcPointer(hookProc)) return 0;
    std::vector<FARPROC>& chain = Chains()[idHook];
    const FARPROC previous = chain.empty() ? 0 : chain.front();
    chain.insert(chain.begin(), hookProc);
    return previous;
}

BOOL UnhookWindowsHook(int idHook, FARPROC hookProc) {
    std::vector<FARPROC>& chain = Chains()[idHook];
    auto it = std::find(chain.begin(), chain.end(), hookProc);
    if (it == chain.end()) return FALSE;
    chain.erase(it);
    return TRUE;
}

// Calls the next hook of the chain; `nextHook` points at what SetWindowsHook returned to the
// calling hook. A next hook that has been removed meanwhile is not called.
LRESULT DefHookProc(int code, WPARAM wParam, LPARAM lParam, FARPROC* nextHook) {
    if (!nextHook || !*nextHook) return 0;
    for (const auto& [id, chain] : Chains()) {
        if (std::find(chain.begin(), chain.end(), *nextHook) != chain.end()) {
            return CallHook(*nextHook, code, wParam, lParam);
        }
    }
    return 0;
}

BOOL CallMsgFilter(LPMSG msg, int code) {
    if (!msg) return FALSE;
    auto found = Chains().find(WH_MSGFILTER);
    if (found == Chains().end() || found->second.empty()) return FALSE;
    const FARPROC first = found->second.front();
    return CallHook(first, code, 0, static_cast<LPARAM>(FarAddress(msg))) != 0 ? TRUE : FALSE;
}

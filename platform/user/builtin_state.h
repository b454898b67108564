// The state a built-in window class (a control, the help window) keeps with each of its
// windows, held in the window record by USER as the system's classes keep theirs in their
// windows' extra bytes.
#pragma once

#include <memory>

#include "win16/user.h"

namespace dw::user {

// The state kept with `hwnd`; null when `hwnd` is not a window of the class whose procedure
// is `classProc`, or has no state yet.
std::shared_ptr<void> BuiltinState(HWND hwnd, WNDPROC classProc);
// Keeps `state` with `hwnd` (replacing what was kept); false when `hwnd` is not a window.
bool KeepBuiltinState(HWND hwnd, std::shared_ptr<void> state);

// The same, typed. Callers hold the returned pointer across calls that may destroy the window.
template <class State>
std::shared_ptr<State> StateOf(HWND hwnd, WNDPROC classProc) {
    return std::static_pointer_cast<State>(BuiltinState(hwnd, classProc));
}

// A new state kept with `hwnd`; null when `hwnd` is not a window.
template <class State>
std::shared_ptr<State> CreateState(HWND hwnd) {
    auto state = std::make_shared<State>();
    if (!KeepBuiltinState(hwnd, state)) return nullptr;
    return state;
}

inline void DropState(HWND hwnd) { KeepBuiltinState(hwnd, nullptr); }

}  // namespace dw::user

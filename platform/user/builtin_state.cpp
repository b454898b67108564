/*
 * Reads and replaces the state in a window's record. Reading demands a matching class procedure,
 * because StateOf casts the untyped pointer without checking its type.
 */
#include "platform/user/builtin_state.h"

#include "platform/user/internal/window.h"

namespace dw::user {

std::shared_ptr<void> BuiltinState(HWND hwnd, WNDPROC classProc) {
    Window* window = Find(hwnd);
    if (!window || !window->windowClass || window->windowClass->info.lpfnWndProc != classProc) return nullptr;
    return window->internal;
}

bool KeepBuiltinState(HWND hwnd, std::shared_ptr<void> state) {
    Window* window = Find(hwnd);
    if (!window) return false;
    window->internal = std::move(state);
    return true;
}

}  // namespace dw::user

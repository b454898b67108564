// The active window, the keyboard focus and the mouse capture.
#pragma once

#include "win16/user.h"

namespace dw::user {

struct FocusState {
    HWND active = 0;
    HWND focus = 0;
    HWND capture = 0;
    int quiet = 0;  // while above 0, activation changes send no messages
};

FocusState& Focus();

// Makes a top-level window (or none, 0) the active one, with WM_NCACTIVATE, WM_ACTIVATE and
// WM_ACTIVATEAPP as Windows sends them; `how` is WA_ACTIVE or WA_CLICKACTIVE.
void Activate(HWND hwnd, WORD how);
// The active window is being hidden or destroyed: its owner becomes active when it can, else
// the highest visible enabled top-level window, else none.
void ActivateAnotherThan(HWND leaving);
// A dying window stops being focus, capture or active window, without messages.
void ForgetWindow(HWND hwnd);

// Activation changes inside its lifetime send no messages (destroying windows at a clean end).
class QuietActivation {
public:
    QuietActivation() { ++Focus().quiet; }
    ~QuietActivation() { --Focus().quiet; }
    QuietActivation(const QuietActivation&) = delete;
    QuietActivation& operator=(const QuietActivation&) = delete;
};

}  // namespace dw::user

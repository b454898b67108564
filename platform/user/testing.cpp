// The USER part of dwtest: answered message boxes, injected input, pumping messages.
#include <chrono>
#include <set>

#include "dwtest.h"
#include "platform/user/internal/message_box.h"
#include "platform/user/internal/message_queue.h"
#include "platform/video/screen.h"
#include "platform/user/user_state.h"

namespace {

using dw::video::InputEvent;
using Kind = InputEvent::Kind;

// Kept in the session's USER record, so that a key a test left down is up in the next session.
struct HeldTestKeys {
    std::set<int> keys;
};

std::set<int>& HeldKeys() { return dw::user::State().table<HeldTestKeys>().keys; }

// The modifiers as the keys pressed through PressKey leave them.
InputEvent WithModifiers(InputEvent event) {
    // Sets the three flags from the held keys alone, replacing what the event carried.
    const std::set<int>& held = HeldKeys();
    event.alt = held.count(VK_MENU) > 0;
    event.shift = held.count(VK_SHIFT) > 0;
    event.ctrl = held.count(VK_CONTROL) > 0;
    return event;
}

InputEvent AtCursor(Kind kind) {
    InputEvent event;
    event.kind = kind;
    // Without a screen the event keeps its default position.
    if (dw::video::Screen* screen = dw::video::TheScreen()) screen->cursorPosition(event.x, event.y);
    return event;
}

// The virtual key that types `c` on a US keyboard, 0 when there is no plain one.
int KeyOf(char c) {
    // Both cases of a letter give the same key, 'c' and 'C' being VK_A + 2; TypeChar adds the
    // shift.
    if (c >= 'a' && c <= 'z') return VK_A + (c - 'a');
    if (c >= 'A' && c <= 'Z') return VK_A + (c - 'A');
    if (c >= '0' && c <= '9') return VK_0 + (c - '0');
    switch (c) {
    case ' ': return VK_SPACE;
    case '\r': return VK_RETURN;
    case '\t': return VK_TAB;
    case '\b': return VK_BACK;
    case 0x1B: return VK_ESCAPE;
    default: return 0;
    }
}

// Keys whose press the screens also deliver as a control character.
char ControlCharacterOf(int virtualKey) {
    switch (virtualKey) {
    case VK_RETURN: return '\r';
    case VK_ESCAPE: return 0x1B;
    case VK_TAB: return '\t';
    case VK_BACK: return '\b';
    default: return 0;
    }
}

}  // namespace

namespace dwtest {

void AnswerMessageBoxes(int answer) { dw::user::MessageBoxes().answer = answer; }

// Returns a copy, which a later ClearMessageBoxCalls does not empty.
std::vector<MessageBoxCall> MessageBoxCalls() { return dw::user::MessageBoxes().calls; }

void ClearMessageBoxCalls() { dw::user::MessageBoxes().calls.clear(); }

std::vector<UINT> Beeps() { return dw::user::MessageBoxes().beeps; }

void MoveMouse(int x, int y) {
    InputEvent event;
    event.kind = Kind::MouseMove;
    event.x = x;
    event.y = y;
    dw::video::InjectInput(WithModifiers(event));
}

void PressButton(int button, bool down) {
    // The button acts where the screen reports the cursor, so a test places the mouse first.
    InputEvent event = AtCursor(down ? Kind::ButtonDown : Kind::ButtonUp);
    event.button = button;
    dw::video::InjectInput(WithModifiers(event));
}

void PressKey(int virtualKey, bool down) {
    InputEvent event;
    event.kind = down ? Kind::KeyDown : Kind::KeyUp;
    event.virtualKey = virtualKey;
    // Asked before the key is added below, or a first press would count as its own repeat. A
    // second press without a release between them is a repeat.
    event.repeat = down && HeldKeys().count(virtualKey) > 0;
    if (down) HeldKeys().insert(virtualKey);
    else HeldKeys().erase(virtualKey);
    // Follows the change to the held keys, so pressing VK_SHIFT already carries shift and
    // releasing it no longer does.
    event = WithModifiers(event);
    dw::video::InjectInput(event);
    const char control = ControlCharacterOf(virtualKey);
    // The character comes with the press only, and not while Alt or Ctrl is held.
    if (down && control && !event.alt && !event.ctrl) {
        InputEvent character = WithModifiers(InputEvent{});
        character.kind = Kind::Character;
        character.character = control;
        dw::video::InjectInput(character);
    }
}

void TypeChar(char c) {
    const int key = KeyOf(c);
    // For Enter, Tab, Backspace and Escape, PressKey sends the character itself; going on below
    // would send it twice.
    if (key && ControlCharacterOf(key)) {
        PressKey(key, true);
        PressKey(key, false);
        return;
    }
    const bool shift = c >= 'A' && c <= 'Z';
    InputEvent event = WithModifiers(InputEvent{});
    // A capital letter sets shift on these events only; VK_SHIFT does not become a held key.
    event.shift = event.shift || shift;
    // A character without a plain key, such as '!', arrives as a Character event alone. Others go
    // out as key down, character, key up.
    if (key) {
        event.kind = Kind::KeyDown;
        event.virtualKey = key;
        dw::video::InjectInput(event);
    }
    InputEvent character = event;
    character.kind = Kind::Character;
    character.character = c;
    dw::video::InjectInput(character);
    if (key) {
        event.kind = Kind::KeyUp;
        dw::video::InjectInput(event);
    }
}

bool PumpMessagesUntil(const std::function<bool()>& done, int timeoutMs) {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        MSG msg;
        // `done` is asked before each message is taken, so messages behind the one that fulfilled
        // it stay in the queue.
        while (!done() && dw::user::NextMessage(msg, 0, 0, 0, true, false)) {
            if (msg.message == WM_QUIT) {
                // The quit message belongs to the program's own loop.
                PostQuitMessage(static_cast<int>(msg.wParam));
                // Leaves at once, since reading on would meet the reposted quit message again.
                return done();
            }
            TranslateMessage(&msg);
            DispatchMessage(&msg);
        }
        if (done()) return true;
        // The deadline counts only once the queue has run dry, so a timeout of 0 still handles
        // what is waiting.
        if (Clock::now() >= deadline) return false;
        dw::user::WaitForMessages();
    }
}

}  // namespace dwtest

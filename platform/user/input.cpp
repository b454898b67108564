/*
 * Turns screen events into the mouse and keyboard messages that a read of the queue returns.
 * DrainScreenInput passes each event to Accept, which updates the asynchronous keys and pointer
 * and queues what is to become a message. TakeInputMessage later finds the target of the oldest
 * entry with Route, and ApplyRemoval carries out what reading it causes. Routing waits for the
 * read, so capture, focus and window layout are those of that moment. Hence the two key tables:
 * one keeps pace with the screen, the other with the messages read. TranslateMessage belongs right
 * after the read of a key-down, before another replaces its pending character.
 */
#include "platform/user/internal/input.h"
#include "platform/user/internal/system_menu.h"

#include <array>
#include <atomic>
#include <deque>

#include "platform/user/internal/activation.h"
#include "platform/user/classes.h"
#include "platform/user/clean_end.h"
#include "platform/user/startup.h"
#include "platform/user/internal/window.h"
#include "platform/user/internal/window_state.h"
#include "platform/video/screen.h"
#include "platform/user/user_state.h"

namespace dw::user {

namespace {

using Kind = video::InputEvent::Kind;

struct RawInput {
    video::InputEvent event;
    bool hasCharacter = false;  // a Character event that followed this KeyDown
    char character = 0;
    DWORD time = 0;
    // Identifies the entry, so that TakeInputMessage notices when the front of the queue was
    // replaced or taken while it was routing.
    uint64_t sequence = 0;
};

// The character a key-down brought, handed to TranslateMessage when that key-down is read.
struct PendingCharacter {
    bool valid = false;
    HWND hwnd = 0;
    WPARAM key = 0;
    char character = 0;
    LPARAM lParam = 0;
};

struct InputState {
    std::deque<RawInput> raw;
    std::array<BYTE, 256> keys{};       // as of the last input message read (GetKeyState)
    std::array<BYTE, 256> asyncKeys{};  // as of the last event taken from the screen
    bool movedBefore = false;
    POINT lastMove{};
    bool cursorCheck = false;
    PendingCharacter pending;
    uint64_t nextSequence = 1;
};

InputState& Input() { return State().table<InputState>(); }

// Where the pointer is as of the events taken from the screen, packed for reading from any
// thread; a session starts with the screen's pointer position.
struct AsyncCursorWord {
    // Packs x into the low and y into the high 16 bits: (100, 50) is 0x00320064. The casts through
    // uint16_t keep a negative x from spilling its sign into y.
    AsyncCursorWord() {
        int x = 0;
        int y = 0;
        if (video::Screen* screen = video::TheScreen()) screen->cursorPosition(x, y);
        word =
            static_cast<uint32_t>(static_cast<uint16_t>(x)) | (static_cast<uint32_t>(static_cast<uint16_t>(y)) << 16);
    }
    // A single atomic word, so a reader cannot see the x of one position with the y of another.
    std::atomic<uint32_t> word{0};
};

std::atomic<uint32_t>& CursorWord() { return State().table<AsyncCursorWord>().word; }

constexpr BYTE kDown = 0x80;
constexpr BYTE kToggled = 0x01;

// The toggle bit flips only when the key goes from up to down, so auto-repeat leaves it alone:
// 0x00 becomes 0x81 at the first press, stays so on repeats, is 0x01 after the release and 0x80 at
// the next press.
void Press(std::array<BYTE, 256>& keys, int vk, bool down) {
    BYTE& key = keys[static_cast<size_t>(vk & 0xFF)];
    if (down) {
        if (!(key & kDown)) key ^= kToggled;
        key |= kDown;
    } else {
        key &= static_cast<BYTE>(~kDown);
    }
}

int ButtonKey(int button) { return button == 1 ? VK_RBUTTON : button == 2 ? VK_MBUTTON : VK_LBUTTON; }

void Accept(const video::InputEvent& event) {
    InputState& state = Input();
    RawInput input{event, false, 0, GetTickCount(), state.nextSequence++};
    switch (event.kind) {
    case Kind::MouseMove:
        SetAsyncCursor(event.x, event.y);
        // Moves coalesce, as Windows keeps one pending WM_MOUSEMOVE.
        if (!state.raw.empty() && state.raw.back().event.kind == Kind::MouseMove) {
            // Only the last entry is replaced, so a move never passes a click. The new sequence
            // number makes a TakeInputMessage that is still routing the old move start again.
            state.raw.back() = input;
            return;
        }
        break;
    case Kind::ButtonDown:
    case Kind::ButtonUp:
        SetAsyncCursor(event.x, event.y);
        Press(state.asyncKeys, ButtonKey(event.button), event.kind == Kind::ButtonDown);
        break;
    case Kind::KeyDown:
    case Kind::KeyUp: Press(state.asyncKeys, event.virtualKey, event.kind == Kind::KeyDown); break;
    case Kind::Character:
        // A character joins its key-down only while that is the last entry and has none yet. If
        // the key-down was already read, or has a character, this one is queued by itself unless
        // Alt is held.
        if (!state.raw.empty() && state.raw.back().event.kind == Kind::KeyDown && !state.raw.back().hasCharacter) {
            state.raw.back().hasCharacter = true;
            state.raw.back().character = event.character;
            return;
        }
        // With Alt held, TranslateMessage makes WM_SYSCHAR from the key itself.
        if (event.alt) return;
        break;
    // Not queued: the request is only counted here, and HandleCleanEnd acts on the count.
    case Kind::Quit: RequestCleanEnd(); return;
    case Kind::WindowMoved: {
        // The desktop moved the window (its manager, or a drag of the caption): it is there now.
        const auto hwnd = static_cast<HWND>(event.window);
        Window* window = Find(hwnd);
        if (window && window->topLevel() && (window->rect.left != event.x || window->rect.top != event.y)) {
            SetWindowPos(hwnd, 0, event.x, event.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        }
        return;
    }
    case Kind::WindowClose: {
        // As the system menu's Close: not for a window disabled under a modal box, nor for one
        // whose Close is greyed.
        const auto hwnd = static_cast<HWND>(event.window);
        Window* window = Find(hwnd);
        if (window && window->topLevel() && window->enabled() && !SystemCloseDisabled(hwnd)) {
            PostMessage(hwnd, WM_SYSCOMMAND, SC_CLOSE, 0);
        }
        return;
    }
    }
    state.raw.push_back(input);
}

HWND KeyboardTarget() {
    const FocusState& focus = Focus();
    return focus.focus ? focus.focus : focus.active;
}

// state.keys does not include this event yet, as ApplyRemoval records it after routing, so the
// button's own bit is set or cleared here: pressing left with right held gives 2 | 1 = 3, and
// releasing left gives 3 & ~1 = 2.
WPARAM MouseKeys(const InputState& state, const video::InputEvent& event) {
    WPARAM keys = 0;
    if (state.keys[VK_LBUTTON] & kDown) keys |= MK_LBUTTON;
    if (state.keys[VK_RBUTTON] & kDown) keys |= MK_RBUTTON;
    if (state.keys[VK_MBUTTON] & kDown) keys |= MK_MBUTTON;
    if (event.kind == Kind::ButtonDown || event.kind == Kind::ButtonUp) {
        const WPARAM bit = event.button == 1 ? MK_RBUTTON : event.button == 2 ? MK_MBUTTON : MK_LBUTTON;
        keys = event.kind == Kind::ButtonDown ? (keys | bit) : (keys & ~bit);
    }
    if (event.shift) keys |= MK_SHIFT;
    if (event.ctrl) keys |= MK_CONTROL;
    return keys;
}

// Relies on the order of the message numbers, for the left button 0x0201 down, 0x0202 up and
// 0x0203 double click. A class without CS_DBLCLKS gets a second plain down instead of the double
// click.
UINT ButtonMessage(const video::InputEvent& event, HWND target) {
    const UINT down = event.button == 1 ? WM_RBUTTONDOWN : event.button == 2 ? WM_MBUTTONDOWN : WM_LBUTTONDOWN;
    if (event.kind == Kind::ButtonUp) return down + 1;
    if (event.doubleClick) {
        Window* window = Find(target);
        if (window && (window->windowClass->info.style & CS_DBLCLKS)) return down + 2;
    }
    return down;
}

// A routed event: the message it gives (when `deliver`) and what reading it does besides.
struct Routed {
    bool deliver = false;
    MSG msg{};
    bool mouse = false;
    HWND cursorWindow = 0;  // gets WM_SETCURSOR
    int hit = HTNOWHERE;
    bool activate = false;  // a button went down on a window that may become active
};

// The low bits hold a repeat count of 1; bit 29 is Alt, bit 30 a key that was down before, bit 31
// a release. The first press of Alt+F4 gives 0x20000001, a release without Alt 0xC0000001.
LPARAM KeyData(const video::InputEvent& event, bool alt) {
    DWORD data = 1;
    if (alt) data |= 1u << 29;
    if (event.kind == Kind::KeyUp) data |= (1u << 30) | (1u << 31);
    else if (event.repeat) data |= 1u << 30;
    return static_cast<LPARAM>(data);
}

// Changes no input state itself, so a peek can route the same event repeatedly. The hit test may
// run window procedures, though, so the caller must check the queue again afterwards.
Routed Route(const RawInput& input) {
    const InputState& state = Input();
    const video::InputEvent& event = input.event;
    Routed routed;
    routed.msg.time = input.time;
    routed.msg.pt = AsyncCursor();
    switch (event.kind) {
    case Kind::MouseMove:
    case Kind::ButtonDown:
    case Kind::ButtonUp: {
        const POINT point{static_cast<int16_t>(event.x), static_cast<int16_t>(event.y)};
        routed.msg.pt = point;
        routed.mouse = true;
        UINT message = WM_MOUSEMOVE;
        HWND target = 0;
        if (event.kind == Kind::MouseMove && state.movedBefore && point.x == state.lastMove.x &&
            point.y == state.lastMove.y) {
            return routed;  // the pointer did not move
        }
        if (HWND capture = Focus().capture) {
            target = capture;
            routed.hit = HTCLIENT;
        } else {
            target = WindowAtPoint(point, &routed.hit);
            routed.cursorWindow = target;
        }
        if (!target) return routed;
        if (event.kind != Kind::MouseMove) {
            message = ButtonMessage(event, target);
            routed.activate = event.kind == Kind::ButtonDown && routed.hit != HTERROR;
        }
        // Set even for a hit outside the client area, because ApplyRemoval passes it on in
        // WM_SETCURSOR and WM_MOUSEACTIVATE.
        routed.msg.message = message;
        if (routed.hit != HTCLIENT) return routed;  // the frame and disabled windows get none
        POINT client = point;
        ScreenToClient(target, &client);
        routed.msg.hwnd = target;
        routed.msg.wParam = MouseKeys(state, event);
        routed.msg.lParam = MAKELONG(client.x, client.y);
        routed.deliver = true;
        return routed;
    }
    case Kind::KeyDown:
    case Kind::KeyUp: {
        const HWND target = KeyboardTarget();
        if (!target) return routed;
        const int vk = event.virtualKey;
        const bool alt = event.alt;
        const bool ctrl = event.ctrl;
        // Ctrl+Alt counts as ordinary typing, which AltGr characters need; the Alt key itself and
        // F10 are system keys in either case.
        const bool system = (alt && !ctrl) || vk == VK_MENU || vk == VK_F10;
        const bool down = event.kind == Kind::KeyDown;
        routed.msg.hwnd = target;
        routed.msg.message = system ? (down ? WM_SYSKEYDOWN : WM_SYSKEYUP) : (down ? WM_KEYDOWN : WM_KEYUP);
        routed.msg.wParam = static_cast<WPARAM>(vk);
        routed.msg.lParam = KeyData(event, alt);
        routed.deliver = true;
        return routed;
    }
    case Kind::Character: {
        const HWND target = KeyboardTarget();
        if (!target) return routed;
        routed.msg.hwnd = target;
        routed.msg.message = event.alt ? WM_SYSCHAR : WM_CHAR;
        routed.msg.wParam = static_cast<BYTE>(event.character);
        routed.msg.lParam = KeyData(event, event.alt);
        routed.deliver = true;
        return routed;
    }
    // Accept handles these without queueing them, so they do not get here.
    case Kind::Quit:
    case Kind::WindowMoved:
    case Kind::WindowClose: break;
    }
    return routed;
}

// What reading the event does: key state, WM_SETCURSOR, activation by a click. Returns false
// when the click was eaten or its window went away meanwhile.
bool ApplyRemoval(const RawInput& input, Routed& routed) {
    InputState& state = Input();
    const video::InputEvent& event = input.event;
    switch (event.kind) {
    case Kind::ButtonDown:
    case Kind::ButtonUp: Press(state.keys, ButtonKey(event.button), event.kind == Kind::ButtonDown); break;
    case Kind::KeyDown:
    case Kind::KeyUp: Press(state.keys, event.virtualKey, event.kind == Kind::KeyDown); break;
    default: break;
    }
    if (event.kind == Kind::KeyDown && routed.deliver) {
        // Replaced at each delivered key-down, also when it brought no character, so an old
        // character cannot attach itself to a new key.
        state.pending = PendingCharacter{input.hasCharacter, routed.msg.hwnd, routed.msg.wParam, input.character,
                                         routed.msg.lParam};
    }
    if (!routed.mouse) return routed.deliver;
    if (event.kind == Kind::MouseMove) {
        state.movedBefore = true;
        state.lastMove = routed.msg.pt;
    }
    if (routed.cursorWindow && Find(routed.cursorWindow)) {
        SendMessage(routed.cursorWindow, WM_SETCURSOR, routed.cursorWindow, MAKELONG(routed.hit, routed.msg.message));
    }
    if (routed.activate) {
        const HWND top = TopLevelOf(routed.cursorWindow);
        // Looked up afresh, because the WM_SETCURSOR handler may have destroyed or disabled the
        // window.
        if (top && top != Focus().active && Find(top) && Find(top)->enabled()) {
            const LRESULT answer = SendMessage(top, WM_MOUSEACTIVATE, top, MAKELONG(routed.hit, routed.msg.message));
            // The answer settles two separate things: whether the window becomes active and
            // whether the click is swallowed. Even a swallowed click has already changed the key
            // table above.
            if (answer != MA_NOACTIVATE && answer != MA_NOACTIVATEANDEAT) Activate(top, WA_CLICKACTIVE);
            if (answer == MA_ACTIVATEANDEAT || answer == MA_NOACTIVATEANDEAT) return false;
        }
    }
    return routed.deliver && Find(routed.msg.hwnd);
}

// The window must match exactly, so messages for its children do not pass. The range includes both
// ends, and 0 with 0 lets every message through.
bool PassesFilter(const MSG& msg, HWND filter, UINT min, UINT max) {
    if (filter && msg.hwnd != filter) return false;
    return (min == 0 && max == 0) || (msg.message >= min && msg.message <= max);
}

}  // namespace

void DrainScreenInput() {
    video::Screen* screen = video::TheScreen();
    if (!screen) return;
    video::InputEvent event;
    while (screen->pollInput(event)) Accept(event);
}

bool TakeInputMessage(MSG& msg, HWND filter, UINT min, UINT max, bool remove) {
    InputState& state = Input();
    while (!state.raw.empty()) {
        // A copy, since window procedures run by Route may read the queue and remove the entry.
        const RawInput input = state.raw.front();
        Routed routed = Route(input);
        // Routing asks windows for hit tests; one that read the queue meanwhile took the event.
        if (state.raw.empty() || state.raw.front().sequence != input.sequence) continue;
        // An event that fails the filter stays at the front and holds back the later ones, which
        // keeps input in order.
        if (routed.deliver && !PassesFilter(routed.msg, filter, min, max)) return false;
        if (routed.deliver && !remove) {
            msg = routed.msg;
            return true;
        }
        // Removed before its effects are applied, since the messages these send may lead to
        // another read, which must not meet this event again. An event that gives no message is
        // removed even on a peek.
        state.raw.pop_front();
        if (ApplyRemoval(input, routed)) {
            msg = routed.msg;
            return true;
        }
    }
    return false;
}

void CursorShapeMayHaveChanged() { Input().cursorCheck = true; }

void SendPendingSetCursor() {
    InputState& state = Input();
    if (!state.cursorCheck) return;
    // Cleared before sending, so a change made by the handler asks for another check.
    state.cursorCheck = false;
    if (Focus().capture) return;
    int hit = HTNOWHERE;
    const HWND hwnd = WindowAtPoint(AsyncCursor(), &hit);
    if (hwnd) SendMessage(hwnd, WM_SETCURSOR, hwnd, MAKELONG(hit, WM_MOUSEMOVE));
}

POINT AsyncCursor() {
    const uint32_t word = CursorWord().load();
    return POINT{static_cast<int16_t>(word & 0xFFFF), static_cast<int16_t>(word >> 16)};
}

void SetAsyncCursor(int x, int y) {
    CursorWord().store(static_cast<uint32_t>(static_cast<uint16_t>(x)) |
                       (static_cast<uint32_t>(static_cast<uint16_t>(y)) << 16));
}

}  // namespace dw::user

using namespace dw::user;

BOOL TranslateMessage(const MSG* msg) {
    if (!msg || (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN)) return FALSE;
    InputState& state = Input();
    const bool system = msg->message == WM_SYSKEYDOWN;
    const UINT charMessage = system ? WM_SYSCHAR : WM_CHAR;
    // Taken out and cleared, so one key-down yields its character only once. Window and key must
    // both match, which keeps it from a message for some other key.
    PendingCharacter pending = state.pending;
    state.pending = PendingCharacter{};
    if (pending.valid && pending.hwnd == msg->hwnd && pending.key == msg->wParam) {
        PostMessage(msg->hwnd, charMessage, static_cast<BYTE>(pending.character), msg->lParam);
        return TRUE;
    }
    const int vk = msg->wParam;
    const bool letter = vk >= VK_A && vk <= VK_Z;
    const bool digit = vk >= VK_0 && vk <= VK_9;
    if (system && (letter || digit)) {
        // Alt with a letter or digit: the character for the dialog's mnemonics.
        const bool shift = state.keys[VK_SHIFT] & 0x80;
        // Letter key codes equal the capitals: Alt+B gives 0x42 - 0x41 + 0x61 = 0x62, 'b', and
        // with Shift 0x42, 'B'. Digit codes are already the characters.
        const int c = letter && !shift ? vk - VK_A + 'a' : vk;
        PostMessage(msg->hwnd, WM_SYSCHAR, static_cast<WPARAM>(c), msg->lParam);
        return TRUE;
    }
    if (!system && letter && (state.keys[VK_CONTROL] & 0x80)) {
        // Ctrl with a letter gives the control characters 1 to 26: Ctrl+C is 0x43 - 0x41 + 1 = 3.
        PostMessage(msg->hwnd, WM_CHAR, static_cast<WPARAM>(vk - VK_A + 1), msg->lParam);
        return TRUE;
    }
    return FALSE;
}

int16_t GetKeyState(int virtKey) {
    const BYTE key = Input().keys[static_cast<size_t>(virtKey & 0xFF)];
    // A key that is down gives a negative result, which callers test with < 0; the lowest bit is
    // the toggle. Down and toggled is 0xFF81, or -127.
    return static_cast<int16_t>(((key & 0x80) ? 0xFF80 : 0) | (key & 0x01));
}

// Takes waiting events first, so the answer can be ahead of GetKeyState, which changes only as
// messages are read. The low bit of the result stays 0.
int16_t GetAsyncKeyState(int virtKey) {
    DrainScreenInput();
    const BYTE key = Input().asyncKeys[static_cast<size_t>(virtKey & 0xFF)];
    return static_cast<int16_t>((key & 0x80) ? 0x8000 : 0);
}

/*
 * Turns SDL's key and text events into input events that carry Windows virtual keys and cp1252
 * characters. TranslateSdlKeyboard() finds the virtual key by the symbol the layout gives, then by
 * the key's position, and appends the results to the caller's queue. Characters come by two routes
 * that must not overlap: Enter, Esc, Tab and Backspace are typed by their key-down, printable text
 * by SDL's text events. No state is kept between calls.
 */
#include "platform/video/sdl_keymap.h"

#include "platform/video/cp1252.h"
#include "platform/video/internal/virtual_keys.h"
#include "win16/user.h"

namespace dw::video {

int VirtualKeyFromSdl(SDL_Keycode key) {
    // SDL's letter codes are lower-case ASCII and the virtual keys upper-case: SDLK_c is 2 past
    // SDLK_a, which gives 'C'.
    if (key >= SDLK_a && key <= SDLK_z) return 'A' + (key - SDLK_a);
    if (key >= SDLK_0 && key <= SDLK_9) return '0' + (key - SDLK_0);
    if (key >= SDLK_F1 && key <= SDLK_F12) return VK_F1 + (key - SDLK_F1);
    // SDL numbers the keypad 1 to 9 and then 0, so 0 has its own case below; SDLK_KP_3 gives
    // kVkNumpad0 + 3.
    if (key >= SDLK_KP_1 && key <= SDLK_KP_9) return kVkNumpad0 + 1 + (key - SDLK_KP_1);
    switch (key) {
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return VK_RETURN;
    case SDLK_ESCAPE: return VK_ESCAPE;
    case SDLK_TAB: return VK_TAB;
    case SDLK_BACKSPACE: return VK_BACK;
    case SDLK_SPACE: return VK_SPACE;
    case SDLK_LEFT: return VK_LEFT;
    case SDLK_RIGHT: return VK_RIGHT;
    case SDLK_UP: return VK_UP;
    case SDLK_DOWN: return VK_DOWN;
    case SDLK_HOME: return VK_HOME;
    case SDLK_END: return VK_END;
    case SDLK_PAGEUP: return VK_PRIOR;
    case SDLK_PAGEDOWN: return VK_NEXT;
    case SDLK_INSERT: return VK_INSERT;
    case SDLK_DELETE: return VK_DELETE;
    case SDLK_LSHIFT:
    case SDLK_RSHIFT: return VK_SHIFT;
    case SDLK_LCTRL:
    case SDLK_RCTRL: return VK_CONTROL;
    case SDLK_LALT:
    case SDLK_RALT: return VK_MENU;
    case SDLK_PAUSE: return VK_PAUSE;
    case SDLK_CAPSLOCK: return VK_CAPITAL;
    case SDLK_NUMLOCKCLEAR: return kVkNumLock;
    case SDLK_SCROLLLOCK: return kVkScroll;
    case SDLK_PRINTSCREEN: return kVkSnapshot;
    case SDLK_KP_0: return kVkNumpad0;
    case SDLK_KP_MULTIPLY: return kVkMultiply;
    case SDLK_KP_PLUS: return kVkAdd;
    case SDLK_KP_MINUS: return kVkSubtract;
    case SDLK_KP_PERIOD: return kVkDecimal;
    case SDLK_KP_DIVIDE: return kVkDivide;
    case SDLK_SEMICOLON: return kVkOem1;
    case SDLK_EQUALS: return kVkOemPlus;
    case SDLK_COMMA: return kVkOemComma;
    case SDLK_MINUS: return kVkOemMinus;
    case SDLK_PERIOD: return kVkOemPeriod;
    case SDLK_SLASH: return kVkOem2;
    case SDLK_BACKQUOTE: return kVkOem3;
    case SDLK_LEFTBRACKET: return kVkOem4;
    case SDLK_BACKSLASH: return kVkOem5;
    case SDLK_RIGHTBRACKET: return kVkOem6;
    case SDLK_QUOTE: return kVkOem7;
    default: return 0;
    }
}

int VirtualKeyFromSdl(const SDL_Keysym& keysym) {
    // The symbol wins over the position: on a French AZERTY layout the key in the US Q position
    // gives 'A', not 'Q'.
    if (int key = VirtualKeyFromSdl(keysym.sym)) return key;
    const SDL_Scancode code = keysym.scancode;
    if (code >= SDL_SCANCODE_A && code <= SDL_SCANCODE_Z) return 'A' + (code - SDL_SCANCODE_A);
    if (code >= SDL_SCANCODE_1 && code <= SDL_SCANCODE_9) return '1' + (code - SDL_SCANCODE_1);
    if (code == SDL_SCANCODE_0) return '0';
    return 0;
}

char ControlCharacterForKey(int virtualKey) {
    switch (virtualKey) {
    case VK_RETURN: return '\r';
    case VK_ESCAPE: return 0x1B;
    case VK_TAB: return '\t';
    case VK_BACK: return '\b';
    default: return 0;
    }
}

void SetSdlModifiers(Uint16 mod, InputEvent& event) {
    event.alt = (mod & KMOD_ALT) != 0;
    event.shift = (mod & KMOD_SHIFT) != 0;
    event.ctrl = (mod & KMOD_CTRL) != 0;
}

bool TranslateSdlKeyboard(const SDL_Event& e, std::deque<InputEvent>& out) {
    using Kind = InputEvent::Kind;
    InputEvent event;
    switch (e.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
        event.virtualKey = VirtualKeyFromSdl(e.key.keysym);
        // A key without a virtual key still counts as handled: true is returned with nothing
        // queued.
        if (event.virtualKey == 0) return true;
        event.kind = e.type == SDL_KEYDOWN ? Kind::KeyDown : Kind::KeyUp;
        event.repeat = e.key.repeat != 0;
        SetSdlModifiers(e.key.keysym.mod, event);
        out.push_back(event);
        if (event.kind == Kind::KeyDown) {
            // The same event is queued again as a character, so it keeps the key's modifiers and
            // repeat flag; a held Enter types '\r' on each repeat.
            if (char control = ControlCharacterForKey(event.virtualKey)) {
                event.kind = Kind::Character;
                event.character = control;
                out.push_back(event);
            }
        }
        return true;
    }
    case SDL_TEXTINPUT: {
        // SDL's text event carries no modifiers, so the current state is read instead.
        SetSdlModifiers(SDL_GetModState(), event);
        event.kind = Kind::Character;
        for (char c : Utf8ToCp1252(e.text.text)) {
            // Compared as unsigned because char may be signed: 0xE9 (é in cp1252) would be -23,
            // below 0x20, and accented letters would be lost.
            const auto byte = static_cast<unsigned char>(c);
            if (byte < 0x20 || byte == 0x7F) continue;  // control characters come from their keys
            event.character = c;
            out.push_back(event);
        }
        return true;
    }
    default: return false;
    }
}

}  // namespace dw::video

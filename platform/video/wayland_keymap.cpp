/*
 * Turns a pressed key into a Windows virtual-key code in two steps. The key's symbol decides
 * first, by ranges for letters, digits, F keys and keypad digits and by a table for the rest; when
 * that gives 0, the key's position on a US keyboard decides. Nothing is kept between calls, and 0
 * comes back when neither step knows the key.
 */
#include "platform/video/wayland_keymap.h"

#include <xkbcommon/xkbcommon-keysyms.h>

#include "platform/video/internal/virtual_keys.h"
#include "win16/user.h"

namespace dw::video {

namespace {

// The letter keys' evdev codes, row by row on a US keyboard.
constexpr char kTopRow[] = "QWERTYUIOP";    // KEY_Q = 16
constexpr char kMiddleRow[] = "ASDFGHJKL";  // KEY_A = 30
constexpr char kBottomRow[] = "ZXCVBNM";    // KEY_Z = 44
constexpr uint32_t kKey1 = 2;               // KEY_1 .. KEY_9 = 2 .. 10, KEY_0 = 11
// Codes are consecutive within a row but not from row to row, so each row needs its own start: 16
// to 25, 30 to 38 and 44 to 50.
constexpr uint32_t kKeyQ = 16;
constexpr uint32_t kKeyA = 30;
constexpr uint32_t kKeyZ = 44;

// The letter at distance key - first in the row, or 0 when the key is outside it: with first 30,
// key 32 gives D.
int LetterAt(const char* row, uint32_t first, uint32_t key) {
    for (uint32_t i = 0; row[i] != '\0'; ++i)
        if (key == first + i) return row[i];
    return 0;
}

}  // namespace

int VirtualKeyFromKeysym(uint32_t keysym) {
    // Both cases give the capital's code, as virtual keys do not tell case: XKB_KEY_c gives 'A' +
    // 2 = 'C'.
    if (keysym >= XKB_KEY_a && keysym <= XKB_KEY_z) return 'A' + static_cast<int>(keysym - XKB_KEY_a);
    if (keysym >= XKB_KEY_A && keysym <= XKB_KEY_Z) return 'A' + static_cast<int>(keysym - XKB_KEY_A);
    if (keysym >= XKB_KEY_0 && keysym <= XKB_KEY_9) return '0' + static_cast<int>(keysym - XKB_KEY_0);
    if (keysym >= XKB_KEY_F1 && keysym <= XKB_KEY_F12) return VK_F1 + static_cast<int>(keysym - XKB_KEY_F1);
    if (keysym >= XKB_KEY_KP_0 && keysym <= XKB_KEY_KP_9) return kVkNumpad0 + static_cast<int>(keysym - XKB_KEY_KP_0);
    switch (keysym) {
    case XKB_KEY_Return:
    case XKB_KEY_KP_Enter: return VK_RETURN;
    case XKB_KEY_Escape: return VK_ESCAPE;
    case XKB_KEY_Tab:
    case XKB_KEY_ISO_Left_Tab: return VK_TAB;
    case XKB_KEY_BackSpace: return VK_BACK;
    case XKB_KEY_space: return VK_SPACE;
    case XKB_KEY_Left: return VK_LEFT;
    case XKB_KEY_Right: return VK_RIGHT;
    case XKB_KEY_Up: return VK_UP;
    case XKB_KEY_Down: return VK_DOWN;
    case XKB_KEY_Home: return VK_HOME;
    case XKB_KEY_End: return VK_END;
    case XKB_KEY_Prior: return VK_PRIOR;
    case XKB_KEY_Next: return VK_NEXT;
    case XKB_KEY_Insert: return VK_INSERT;
    case XKB_KEY_Delete: return VK_DELETE;
    case XKB_KEY_Shift_L:
    case XKB_KEY_Shift_R: return VK_SHIFT;
    case XKB_KEY_Control_L:
    case XKB_KEY_Control_R: return VK_CONTROL;
    case XKB_KEY_Alt_L:
    case XKB_KEY_Alt_R:
    case XKB_KEY_Meta_L:
    case XKB_KEY_Meta_R:
    case XKB_KEY_ISO_Level3_Shift: return VK_MENU;  // the right Alt key, whatever it types
    case XKB_KEY_Pause: return VK_PAUSE;
    case XKB_KEY_Caps_Lock: return VK_CAPITAL;
    case XKB_KEY_Num_Lock: return kVkNumLock;
    case XKB_KEY_Scroll_Lock: return kVkScroll;
    case XKB_KEY_Print: return kVkSnapshot;
    case XKB_KEY_KP_Multiply: return kVkMultiply;
    case XKB_KEY_KP_Add: return kVkAdd;
    case XKB_KEY_KP_Subtract: return kVkSubtract;
    case XKB_KEY_KP_Decimal: return kVkDecimal;
    case XKB_KEY_KP_Divide: return kVkDivide;
    case XKB_KEY_semicolon: return kVkOem1;
    case XKB_KEY_equal: return kVkOemPlus;
    case XKB_KEY_comma: return kVkOemComma;
    case XKB_KEY_minus: return kVkOemMinus;
    case XKB_KEY_period: return kVkOemPeriod;
    case XKB_KEY_slash: return kVkOem2;
    case XKB_KEY_grave: return kVkOem3;
    case XKB_KEY_bracketleft: return kVkOem4;
    case XKB_KEY_backslash: return kVkOem5;
    case XKB_KEY_bracketright: return kVkOem6;
    case XKB_KEY_apostrophe: return kVkOem7;
    default: return 0;
    }
}

int VirtualKeyFromKey(uint32_t keysym, uint32_t evdevKey) {
    // The symbol goes first so that a Latin layout keeps its own letters: key 16 on a French
    // keyboard carries an a and gives A, not Q.
    if (int key = VirtualKeyFromKeysym(keysym)) return key;
    if (evdevKey >= kKey1 && evdevKey < kKey1 + 9) return '1' + static_cast<int>(evdevKey - kKey1);
    // The 0 key follows 9 on the keyboard, but '0' precedes '1' as a character, so it cannot join
    // the range above.
    if (evdevKey == kKey1 + 9) return '0';
    if (int letter = LetterAt(kTopRow, kKeyQ, evdevKey)) return letter;
    if (int letter = LetterAt(kMiddleRow, kKeyA, evdevKey)) return letter;
    return LetterAt(kBottomRow, kKeyZ, evdevKey);
}

}  // namespace dw::video

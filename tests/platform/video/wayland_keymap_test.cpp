// The Wayland screen's keys give the same virtual keys as the SDL screen's: each pair below is
// one key as SDL names it and as xkbcommon does.
#include <gtest/gtest.h>
#include <xkbcommon/xkbcommon-keysyms.h>

#include "platform/video/sdl_keymap.h"
#include "platform/video/wayland_keymap.h"

namespace dw::video {
namespace {

TEST(VirtualKeyFromKeysym, GivesWhatTheSdlScreenGivesForTheSameKey) {
    const std::pair<SDL_Keycode, uint32_t> keys[] = {
        {SDLK_a, XKB_KEY_a},
        {SDLK_z, XKB_KEY_z},
        {SDLK_0, XKB_KEY_0},
        {SDLK_9, XKB_KEY_9},
        {SDLK_F1, XKB_KEY_F1},
        {SDLK_F12, XKB_KEY_F12},
        {SDLK_RETURN, XKB_KEY_Return},
        {SDLK_KP_ENTER, XKB_KEY_KP_Enter},
        {SDLK_ESCAPE, XKB_KEY_Escape},
        {SDLK_TAB, XKB_KEY_Tab},
        {SDLK_BACKSPACE, XKB_KEY_BackSpace},
        {SDLK_SPACE, XKB_KEY_space},
        {SDLK_LEFT, XKB_KEY_Left},
        {SDLK_DOWN, XKB_KEY_Down},
        {SDLK_PAGEUP, XKB_KEY_Prior},
        {SDLK_PAGEDOWN, XKB_KEY_Next},
        {SDLK_DELETE, XKB_KEY_Delete},
        {SDLK_LSHIFT, XKB_KEY_Shift_L},
        {SDLK_RCTRL, XKB_KEY_Control_R},
        {SDLK_LALT, XKB_KEY_Alt_L},
        {SDLK_RALT, XKB_KEY_Alt_R},
        {SDLK_CAPSLOCK, XKB_KEY_Caps_Lock},
        {SDLK_KP_0, XKB_KEY_KP_0},
        {SDLK_KP_7, XKB_KEY_KP_7},
        {SDLK_KP_PLUS, XKB_KEY_KP_Add},
        {SDLK_SEMICOLON, XKB_KEY_semicolon},
        {SDLK_SLASH, XKB_KEY_slash},
        {SDLK_BACKQUOTE, XKB_KEY_grave},
        {SDLK_QUOTE, XKB_KEY_apostrophe},
        {SDLK_RIGHTBRACKET, XKB_KEY_bracketright},
        {SDLK_AUDIONEXT, XKB_KEY_XF86AudioNext},  // no virtual key on either
    };
    for (const auto& [sdl, keysym] : keys)
        EXPECT_EQ(VirtualKeyFromKeysym(keysym), VirtualKeyFromSdl(sdl)) << "keysym 0x" << std::hex << keysym;
}

TEST(VirtualKeyFromKey, NamesLettersOfOtherScriptsByTheirPlace) {
    // evdev codes: KEY_Q 16, KEY_A 30, KEY_M 50, KEY_1 2, KEY_0 11, KEY_F1 59.
    EXPECT_EQ(VirtualKeyFromKey(XKB_KEY_Cyrillic_shorti, 16), 'Q');
    EXPECT_EQ(VirtualKeyFromKey(XKB_KEY_Cyrillic_ef, 30), 'A');
    EXPECT_EQ(VirtualKeyFromKey(XKB_KEY_Cyrillic_softsign, 50), 'M');
    EXPECT_EQ(VirtualKeyFromKey(XKB_KEY_Greek_alpha, 2), '1');
    EXPECT_EQ(VirtualKeyFromKey(XKB_KEY_Greek_alpha, 11), '0');
    EXPECT_EQ(VirtualKeyFromKey(XKB_KEY_Greek_alpha, 59), 0);
    // A symbol with a virtual key wins over the place: an AZERTY 'a' on the Q key is 'A'.
    EXPECT_EQ(VirtualKeyFromKey(XKB_KEY_a, 16), 'A');
}

}  // namespace
}  // namespace dw::video

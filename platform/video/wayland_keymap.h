// Keys of the Wayland screen (xkbcommon keysyms and evdev key codes) as Windows virtual keys,
// by the same rules as the SDL screen's (sdl_keymap.h).
#pragma once

#include <cstdint>

namespace dw::video {

// The virtual key of a key whose unshifted symbol (its keysym at shift level 0) is `keysym`;
// 0 for a key Windows 3.1 programs had no code for.
int VirtualKeyFromKeysym(uint32_t keysym);
// The same for a pressed key, with its evdev code (the Wayland key code): a letter or digit key
// of a layout whose symbols have no virtual key (Cyrillic, Greek, ...) gets the virtual key of
// its position on a US keyboard.
int VirtualKeyFromKey(uint32_t keysym, uint32_t evdevKey);

}  // namespace dw::video

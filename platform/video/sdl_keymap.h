// SDL key codes as Windows virtual keys.
#pragma once

#include <SDL.h>

#include <deque>

#include "platform/video/screen.h"

namespace dw::video {

// The virtual key for an SDL key; 0 for a key Windows 3.1 programs had no code for.
int VirtualKeyFromSdl(SDL_Keycode key);
// The same for a pressed key; a letter or digit key of a layout whose symbols have no virtual
// key (Cyrillic, Greek, ...) gets the virtual key of its position on a US keyboard.
int VirtualKeyFromSdl(const SDL_Keysym& keysym);
// The control character Windows types for a virtual key (Enter, Esc, Tab, Backspace); 0 for others.
char ControlCharacterForKey(int virtualKey);
// Sets an event's modifier flags from SDL's modifier state.
void SetSdlModifiers(Uint16 mod, InputEvent& event);
// Turns an SDL key or text event into input events on `out` (a key-down followed by its
// control character, text as cp1252 characters); false for any other event.
bool TranslateSdlKeyboard(const SDL_Event& e, std::deque<InputEvent>& out);

}  // namespace dw::video

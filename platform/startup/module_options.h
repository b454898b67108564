// The command line and environment of a module of a screen-saver framework: the saver drawn
// into a window the framework gives (-window-id ID, XSCREENSAVER_WINDOW) or into the root
// window (-root, --root).
#pragma once

#include <string>
#include <vector>

namespace dw::startup {

struct ModuleRequest {
    bool module = false;       // run as a module
    bool root = false;         // into the root window (the window is looked up at start)
    unsigned long window = 0;  // into this window
    std::string error;         // a malformed request, in words; nothing runs then
};

// `args` without the program name; `environmentWindow` is XSCREENSAVER_WINDOW or null.
// -window-id ID (or --window-id) names the window, in decimal or 0x hex; otherwise
// XSCREENSAVER_WINDOW does, unless the command line asks for the saver or its setup as
// Windows does (/s, /c and their forms), which keep their meaning; otherwise -root or --root
// names the root window.
ModuleRequest ParseModuleRequest(const std::vector<std::string>& args, const char* environmentWindow);

// The X display's root window, 0 (with the reason in `error`) when the display cannot be opened.
unsigned long RootWindowOfDisplay(std::string& error);

}  // namespace dw::startup

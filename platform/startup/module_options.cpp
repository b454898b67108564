/*
 * Turns the argument list and one environment string into a ModuleRequest, and looks up the root
 * window for callers that need it. ParseModuleRequest scans all arguments first, since a later one
 * can still change the outcome, then settles the target in order: explicit window, environment,
 * root. A malformed window number ends the parse with `error` set.
 */
#include "platform/startup/module_options.h"

#include <X11/Xlib.h>

#include <cerrno>
#include <cstdlib>

namespace dw::startup {

namespace {

// Writes `window` only on success. Signs are refused because strtoul would accept and negate them;
// errno is cleared first because strtoul sets it only on failure. "0x1a" gives 26, while "12z"
// fails because parsing stops before the end.
bool ParseWindowId(const std::string& text, unsigned long& window) {
    if (text.empty() || text[0] == '-' || text[0] == '+') return false;
    errno = 0;
    char* end = nullptr;
    const unsigned long value = std::strtoul(text.c_str(), &end, 0);
    if (errno != 0 || end == text.c_str() || *end != '\0' || value == 0 || value > 0xFFFFFFFFul) return false;
    window = value;
    return true;
}

bool IsWindowsModeArgument(const std::string& arg) {
    for (const char* form : {"/s", "-s", "s", "/c", "-c", "c"}) {
        if (arg.size() == 2 || arg.size() == 1) {
            std::string lower = arg;
            for (char& c : lower) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
            if (lower == form) return true;
        }
    }
    return false;
}

}  // namespace

ModuleRequest ParseModuleRequest(const std::vector<std::string>& args, const char* environmentWindow) {
    ModuleRequest request;
    bool root = false;
    bool windowsMode = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "-root" || arg == "--root") {
            root = true;
        } else if (arg == "-window-id" || arg == "--window-id") {
            request.module = true;
            if (i + 1 >= args.size() || !ParseWindowId(args[i + 1], request.window)) {
                request.error = arg + " needs an X window number (decimal or 0x hex)";
                return request;
            }
            // Steps over the number so that it isn't read as an option itself.
            ++i;
        } else if (IsWindowsModeArgument(arg)) {
            windowsMode = true;
        }
    }
    // ParseWindowId refuses 0, so nonzero means a window was named.
    if (request.window != 0) return request;
    if (environmentWindow != nullptr && *environmentWindow != '\0' && !windowsMode) {
        request.module = true;
        if (!ParseWindowId(environmentWindow, request.window)) {
            request.error = std::string("XSCREENSAVER_WINDOW=\"") + environmentWindow +
                            "\" is not an X window number (decimal or 0x hex)";
        }
        return request;
    }
    if (root) {
        request.module = true;
        request.root = true;
    }
    return request;
}

unsigned long RootWindowOfDisplay(std::string& error) {
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        error = "cannot open the X display";
        return 0;
    }
    // The root's number belongs to the X server, so it outlives this connection.
    const unsigned long root = DefaultRootWindow(display);
    XCloseDisplay(display);
    return root;
}

}  // namespace dw::startup

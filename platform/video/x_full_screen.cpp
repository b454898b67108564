/*
 * Finds out whether a live window manager advertises a given EWMH atom. WindowManagerSupports
 * opens a connection, follows the root's check property to the manager's window and from there
 * back to itself, and only then scans the root's list of supported atoms.
 * WindowManagerDoesFullScreen asks this for one atom. Nothing is kept between calls, so every
 * answer is a fresh look that costs several round trips, and a step that fails makes it false.
 */
#include "platform/video/x_full_screen.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <memory>

namespace dw::video {

namespace {

struct DisplayCloser {
    void operator()(Display* d) const { XCloseDisplay(d); }
};
struct XFreer {
    void operator()(unsigned char* p) const { XFree(p); }
};

// The window in `property` of `window` (a single WINDOW value), or 0. A window that is gone
// gives BadWindow, which the process's handler ignores, and 0 here.
Window WindowProperty(Display* display, Window window, Atom property) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* raw = nullptr;
    if (XGetWindowProperty(display, window, property, 0, 1, False, XA_WINDOW, &type, &format, &count, &after, &raw) !=
        Success)
        return 0;
    // Taken over before the checks below, so that each early return still frees what Xlib
    // allocated.
    std::unique_ptr<unsigned char, XFreer> data(raw);
    if (type != XA_WINDOW || format != 32 || count != 1 || !data) return 0;
    // Xlib returns format 32 data as an array of unsigned long, 8 bytes apiece on 64-bit Linux, so
    // reading it as 32-bit integers would go wrong.
    return static_cast<Window>(reinterpret_cast<unsigned long*>(data.get())[0]);
}

bool SupportedHas(Display* display, Window root, Atom wanted) {
    const Atom supported = XInternAtom(display, "_NET_SUPPORTED", False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* raw = nullptr;
    // The length counts 32-bit units: up to 4096 atoms are looked at.
    if (XGetWindowProperty(display, root, supported, 0, 4096, False, XA_ATOM, &type, &format, &count, &after, &raw) !=
        Success)
        return false;
    std::unique_ptr<unsigned char, XFreer> data(raw);
    if (type != XA_ATOM || format != 32 || !data) return false;
    const auto* atoms = reinterpret_cast<unsigned long*>(data.get());
    for (unsigned long i = 0; i < count; ++i)
        if (atoms[i] == wanted) return true;
    return false;
}

}  // namespace

bool WindowManagerDoesFullScreen(const char* displayName) {
    return WindowManagerSupports("_NET_WM_STATE_FULLSCREEN", displayName);
}

bool WindowManagerSupports(const char* wanted, const char* displayName) {
    std::unique_ptr<Display, DisplayCloser> display(XOpenDisplay(displayName));
    if (!display) return false;
    Display* d = display.get();
    const Window root = DefaultRootWindow(d);
    const Atom check = XInternAtom(d, "_NET_SUPPORTING_WM_CHECK", False);
    // A manager that ended leaves its root property behind; its check window, gone, does not
    // name itself.
    const Window wm = WindowProperty(d, root, check);
    // If the root names window 0x400001, that window must name 0x400001 too; a reused id without
    // the property yields 0 and fails.
    if (wm == 0 || WindowProperty(d, wm, check) != wm) return false;
    return SupportedHas(d, root, XInternAtom(d, wanted, False));
}

}  // namespace dw::video

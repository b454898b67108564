// dwxwitness: a second X client for the desktop tests. It does one thing to the display and
// reports on standard output, one line per fact, flushed at once:
//   count        maps a window, takes the focus, grabs Alt+Tab passively on the root window
//                (as a window manager does), prints "ready ID", then "key N" and "button N"
//                (running totals) for every key and button event it receives; a line
//                "focus" on standard input sets the focus to its window again ("focused")
//   grab MS      tries to grab the keyboard every 50 ms for up to MS milliseconds; prints
//                "grabbed" (and holds it until SIGTERM) or "refused"
//   trygrab      tries once to grab the keyboard and ends: exit value 0 when it got it (it is
//                released at once), 3 when another client holds it
//   hold MS      grabs the keyboard and pointer, prints "held" or "refused", keeps them MS ms,
//                releases them and prints "released", then waits for SIGTERM
//   focus        maps a window, prints "ready ID", and on every line read from standard
//                input sets the input focus to it and prints "focused"
//   suspend      suspends the server's screen saver (MIT screen-saver extension), prints
//                "suspended", and keeps it suspended until SIGTERM
//   whiteroot    paints the root window white and ends
//   window W H   maps a plain window of W x H and prints "ready ID"; standard input lines
//                "resize W H" and "destroy" resize or destroy it
//   wm           ends with 0 when a window manager runs (it holds the root window's
//                substructure redirect, which then refuses everyone else), 3 when none does
//   pointer      prints "pointer X Y", where the pointer is on the root window, and ends
//   timeout [N]  sets the server's screen-saver timeout to N seconds (as xset s N does; 0 is
//                xset s off), or without N prints "timeout T", and ends
//   named TITLE  prints "at X Y W H" (root coordinates) for every viewable window whose name
//                (WM_NAME) is TITLE, and ends: exit value 0 when there was one, 3 when none
// SIGTERM ends every mode.
#include <X11/Xlib.h>
#include <X11/extensions/scrnsaver.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

namespace {

volatile sig_atomic_t ending = 0;
extern "C" void OnTerm(int) { ending = 1; }

void Say(const std::string& line) {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

Window MapWindow(Display* display, int width, int height, long events) {
    const int screen = DefaultScreen(display);
    Window window = XCreateSimpleWindow(display, RootWindow(display, screen), 0, 0, width, height, 0,
                                        BlackPixel(display, screen), WhitePixel(display, screen));
    XSelectInput(display, window, events | StructureNotifyMask);
    XMapRaised(display, window);
    for (XEvent e;;) {
        XNextEvent(display, &e);
        if (e.type == MapNotify && e.xmap.window == window) break;
    }
    return window;
}

// Waits up to `ms` for the X connection or standard input; true when stdin has a line ready.
bool WaitFor(Display* display, int ms, bool watchInput) {
    pollfd fds[2] = {{ConnectionNumber(display), POLLIN, 0}, {0, POLLIN, 0}};
    if (XPending(display)) return false;
    ::poll(fds, watchInput ? 2 : 1, ms);
    return watchInput && (fds[1].revents & (POLLIN | POLLHUP));
}

// Takes every event already queued and does nothing with it.
void DropEvents(Display* display) {
    while (XPending(display)) {
        XEvent e;
        XNextEvent(display, &e);
    }
}

std::string ReadLine() {
    std::string line;
    char c;
    while (::read(0, &c, 1) == 1 && c != '\n') line += c;
    return line;
}

int Count(Display* display) {
    Window window = MapWindow(display, 200, 200, KeyPressMask | ButtonPressMask | FocusChangeMask);
    XSetInputFocus(display, window, RevertToParent, CurrentTime);
    const KeyCode tab = XKeysymToKeycode(display, XStringToKeysym("Tab"));
    XGrabKey(display, tab, Mod1Mask, DefaultRootWindow(display), True, GrabModeAsync, GrabModeAsync);
    XSelectInput(display, DefaultRootWindow(display), KeyPressMask);
    XSync(display, False);
    Say("ready " + std::to_string(window));
    long keys = 0;
    long buttons = 0;
    bool input = true;
    while (!ending) {
        if (WaitFor(display, 100, input)) {
            const std::string line = ReadLine();
            if (line == "focus") {
                XSetInputFocus(display, window, RevertToParent, CurrentTime);
                XSync(display, False);
                Say("focused");
            } else if (line.empty()) {
                input = false;
            }
        }
        while (XPending(display)) {
            XEvent e;
            XNextEvent(display, &e);
            if (e.type == KeyPress) Say("key " + std::to_string(++keys));
            if (e.type == ButtonPress) Say("button " + std::to_string(++buttons));
        }
    }
    return 0;
}

int Grab(Display* display, int ms) {
    const Window root = DefaultRootWindow(display);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!ending) {
        if (XGrabKeyboard(display, root, False, GrabModeAsync, GrabModeAsync, CurrentTime) == GrabSuccess) {
            Say("grabbed");
            while (!ending) WaitFor(display, 100, false);
            return 0;
        }
        if (std::chrono::steady_clock::now() > deadline) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    Say("refused");
    while (!ending) WaitFor(display, 100, false);
    return 0;
}

int TryGrab(Display* display) {
    const int status =
        XGrabKeyboard(display, DefaultRootWindow(display), False, GrabModeAsync, GrabModeAsync, CurrentTime);
    XUngrabKeyboard(display, CurrentTime);
    XSync(display, False);
    Say(status == GrabSuccess ? "grabbed" : "refused");
    return status == GrabSuccess ? 0 : 3;
}

int Hold(Display* display, int ms) {
    Window window = MapWindow(display, 10, 10, 0);
    const bool keyboard =
        XGrabKeyboard(display, window, False, GrabModeAsync, GrabModeAsync, CurrentTime) == GrabSuccess;
    const bool pointer = XGrabPointer(display, window, False, ButtonPressMask, GrabModeAsync, GrabModeAsync, None, None,
                                      CurrentTime) == GrabSuccess;
    Say(keyboard && pointer ? "held" : "refused");
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!ending && std::chrono::steady_clock::now() < until) WaitFor(display, 50, false);
    XUngrabKeyboard(display, CurrentTime);
    XUngrabPointer(display, CurrentTime);
    XSync(display, False);
    Say("released");
    while (!ending) WaitFor(display, 100, false);
    return 0;
}

int Focus(Display* display) {
    Window window = MapWindow(display, 100, 100, 0);
    Say("ready " + std::to_string(window));
    while (!ending) {
        if (!WaitFor(display, 100, true)) {
            DropEvents(display);
            continue;
        }
        if (ReadLine().empty()) break;
        XSetInputFocus(display, window, RevertToParent, CurrentTime);
        XSync(display, False);
        Say("focused");
    }
    while (!ending) WaitFor(display, 100, false);
    return 0;
}

int Suspend(Display* display) {
    int event = 0;
    int error = 0;
    if (!XScreenSaverQueryExtension(display, &event, &error)) {
        Say("no extension");
        return 1;
    }
    XScreenSaverSuspend(display, True);
    XSync(display, False);
    Say("suspended");
    while (!ending) WaitFor(display, 100, false);
    return 0;
}

int PlainWindow(Display* display, int width, int height) {
    Window window = MapWindow(display, width, height, 0);
    XSync(display, False);
    Say("ready " + std::to_string(window));
    while (!ending) {
        if (!WaitFor(display, 100, true)) {
            DropEvents(display);
            continue;
        }
        const std::string line = ReadLine();
        int w = 0;
        int h = 0;
        if (std::sscanf(line.c_str(), "resize %d %d", &w, &h) == 2) {
            XResizeWindow(display, window, w, h);
            XSync(display, False);
            Say("resized");
        } else if (line == "destroy") {
            XDestroyWindow(display, window);
            XSync(display, False);
            Say("destroyed");
        } else if (line.empty()) {
            break;
        }
    }
    while (!ending) WaitFor(display, 100, false);
    return 0;
}

bool redirectRefused = false;
int NoteRefusal(Display*, XErrorEvent* error) {
    if (error->error_code == BadAccess) redirectRefused = true;
    return 0;
}

int WindowManagerRuns(Display* display) {
    XSetErrorHandler(NoteRefusal);
    XSelectInput(display, DefaultRootWindow(display), SubstructureRedirectMask);
    XSync(display, False);
    XSelectInput(display, DefaultRootWindow(display), NoEventMask);
    XSync(display, False);
    return redirectRefused ? 0 : 3;
}

int Pointer(Display* display) {
    Window root = 0;
    Window child = 0;
    int x = 0;
    int y = 0;
    int wx = 0;
    int wy = 0;
    unsigned mask = 0;
    XQueryPointer(display, DefaultRootWindow(display), &root, &child, &x, &y, &wx, &wy, &mask);
    Say("pointer " + std::to_string(x) + " " + std::to_string(y));
    return 0;
}

int Timeout(Display* display, int argc, int seconds) {
    int timeout = 0;
    int interval = 0;
    int blanking = 0;
    int exposures = 0;
    XGetScreenSaver(display, &timeout, &interval, &blanking, &exposures);
    if (argc > 2) {
        XSetScreenSaver(display, seconds, interval, blanking, exposures);
        XSync(display, False);
    } else {
        Say("timeout " + std::to_string(timeout));
    }
    return 0;
}

// Every viewable window below `window` named `title`, with where it is on the root window.
int Named(Display* display, Window window, const std::string& title) {
    int found = 0;
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(display, window, &attributes) || attributes.map_state != IsViewable) return 0;
    char* name = nullptr;
    if (XFetchName(display, window, &name) && name) {
        if (title == name) {
            int x = 0;
            int y = 0;
            Window child = 0;
            XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &x, &y, &child);
            Say("at " + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(attributes.width) + " " +
                std::to_string(attributes.height));
            ++found;
        }
        XFree(name);
    }
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    if (XQueryTree(display, window, &root, &parent, &children, &count)) {
        for (unsigned i = 0; i < count; ++i) found += Named(display, children[i], title);
        if (children) XFree(children);
    }
    return found;
}

}  // namespace

int main(int argc, char** argv) {
    struct sigaction action {};
    action.sa_handler = OnTerm;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
    const std::string mode = argc > 1 ? argv[1] : "";
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "dwxwitness: cannot open the display\n");
        return 1;
    }
    const int a = argc > 2 ? std::atoi(argv[2]) : 0;
    const int b = argc > 3 ? std::atoi(argv[3]) : 0;
    int result = 2;
    if (mode == "count") result = Count(display);
    else if (mode == "grab") result = Grab(display, a);
    else if (mode == "whiteroot") {
        XSetWindowBackground(display, DefaultRootWindow(display), WhitePixel(display, DefaultScreen(display)));
        XClearWindow(display, DefaultRootWindow(display));
        XSync(display, False);
        result = 0;
    } else if (mode == "trygrab") result = TryGrab(display);
    else if (mode == "hold") result = Hold(display, a);
    else if (mode == "focus") result = Focus(display);
    else if (mode == "suspend") result = Suspend(display);
    else if (mode == "window") result = PlainWindow(display, a, b);
    else if (mode == "wm") result = WindowManagerRuns(display);
    else if (mode == "pointer") result = Pointer(display);
    else if (mode == "timeout") result = Timeout(display, argc, a);
    else if (mode == "named" && argc > 2) {
        // A window that goes while it is looked at is just not counted.
        XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
        result = Named(display, DefaultRootWindow(display), argv[2]) > 0 ? 0 : 3;
    } else
        std::fprintf(
            stderr,
            "usage: dwxwitness count|grab MS|trygrab|hold MS|focus|suspend|window W H|wm|pointer|timeout [N]|named "
            "TITLE\n");
    XCloseDisplay(display);
    return result;
}

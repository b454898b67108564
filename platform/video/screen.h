// The screen: where the visible top-level windows are shown, and where input comes from.
#pragma once

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/video/surface.h"

namespace dw::video {

// Input as the screen delivers it, in screen coordinates. Keys are Windows virtual-key codes.
struct InputEvent {
    enum class Kind { MouseMove, ButtonDown, ButtonUp, KeyDown, KeyUp, Character, Quit, WindowMoved, WindowClose };
    Kind kind = Kind::MouseMove;
    int x = 0;
    int y = 0;
    int button = 0;  // 0 left, 1 right, 2 middle
    bool doubleClick = false;
    int virtualKey = 0;
    bool alt = false;
    bool shift = false;
    bool ctrl = false;
    bool repeat = false;
    char character = 0;   // Windows ANSI (code page 1252) for Kind::Character
    unsigned window = 0;  // WindowMoved, WindowClose: the top-level window (Layer::window)
};
// Keys arrive as KeyDown/KeyUp with their virtual key. Characters arrive as Character events
// after the KeyDown that typed them, one per code-page-1252 character; Enter, Esc, Tab and
// Backspace also give their control character ('\r', 0x1B, '\t', '\b'), as Windows would
// turn them into WM_CHAR. Modifier flags (alt, shift, ctrl) are the state when the event
// happened, for every kind of event.
// A screen that shows each top-level window as a window of the desktop (see Layer) also says
// when the desktop moved one (WindowMoved: its new top-left corner in x, y) and when the user
// asked the desktop to close one (WindowClose), as the system menu's Close would.

// A visible top-level window: its surface and where it stands on the screen. The rest is for a
// screen that shows each top-level window as a window of the desktop rather than composing
// them into one picture.
struct Layer {
    Layer() = default;
    Layer(const Surface* s, int left, int top) : surface(s), x(left), y(top) {}

    const Surface* surface = nullptr;
    int x = 0;
    int y = 0;
    unsigned window = 0;  // the top-level window's handle; 0: not known
    unsigned owner = 0;   // the handle of the window that owns it, or 0
    std::string title;    // its caption, in Windows ANSI (code page 1252)
    bool active = false;  // the active window, which gets the keyboard
    PixelRect caption;    // where dragging moves the window (window coordinates); empty: nowhere
};

// The desktop background behind all windows.
inline constexpr uint32_t kDesktopColor = 0x00008080;  // RGB(0, 128, 128)

struct ScreenConfig {
    std::string backend;  // "sdl", "wayland" or "headless"
    int width = 640;
    int height = 480;
    bool sizeGiven = false;    // DW_SCREEN was set
    std::string snapshotPath;  // DW_SNAPSHOT, or empty
    // Draw into this existing X window (another program's) instead of a window of our own:
    // its size, no input, the end when it goes away. Zero: a window of our own.
    unsigned long foreignWindow = 0;
    // On sdl without DW_SCREEN: each top-level window as a window of the user's desktop, of its
    // own size and place (the setup dialog and its boxes), rather than one window covering the
    // desktop with all of them composed on it (the full-screen saver).
    bool desktopWindows = false;
};

// What the program was started to do, which decides the default screen in a Wayland session:
// the full-screen saver ("/s") gets the wayland screen, which holds the keyboard and covers every
// output; the setup dialog and everything else stay on sdl (XWayland, or SDL's own Wayland
// driver), a plain window the wayland screen does not offer.
enum class ProgramMode { kFullScreenSaver, kWindowed };
// The mode a Windows command line asks for: "/s", "-s" or "s" (any case) is the saver.
ProgramMode ProgramModeOf(std::string_view commandLine);

// Reads DW_VIDEO, DW_SCREEN and DW_SNAPSHOT. Without DW_VIDEO: wayland for the full-screen saver
// when WAYLAND_DISPLAY is set, else sdl when a display is present, else headless. A malformed
// value is reported on stderr and the default is used instead.
ScreenConfig ScreenConfigFromEnvironment(ProgramMode mode = ProgramMode::kWindowed);
// The same, from any variable lookup (returns null for an unset variable), reporting on
// `errors`. DISPLAY and WAYLAND_DISPLAY are looked up to tell whether a display is present.
ScreenConfig ScreenConfigFrom(const std::function<const char*(const char*)>& lookup, std::ostream& errors,
                              ProgramMode mode = ProgramMode::kWindowed);
// "WIDTHxHEIGHT" with both numbers from 1 to kMaxScreenSide; nothing for anything else.
inline constexpr int kMaxScreenSide = 16384;
struct ScreenSize {
    int width;
    int height;
};
std::optional<ScreenSize> ParseScreenSize(std::string_view text);

class Screen {
public:
    virtual ~Screen() = default;
    virtual int width() const = 0;
    virtual int height() const = 0;
    // Composes the layers, bottom first, over the desktop background and shows the result.
    virtual void present(const std::vector<Layer>& layers) = 0;
    // The last composed picture, 0x00RRGGBB row by row.
    virtual const Surface& frame() const = 0;
    // Takes the next input event without waiting; false when there is none.
    virtual bool pollInput(InputEvent& event) = 0;
    // Waits until input may be there, wake() is called, or timeoutMs passes (-1: no limit).
    virtual void waitForInput(int timeoutMs) = 0;
    // Ends a waitForInput from any thread.
    virtual void wake() = 0;
    virtual void showCursor(bool visible) = 0;
    virtual bool cursorVisible() const = 0;
    // Moves the pointer; the move is then seen as input, as a real pointer's warp is.
    virtual void warpCursor(int x, int y) = 0;
    // Where the pointer is now, in screen coordinates.
    virtual void cursorPosition(int& x, int& y) const = 0;
    // Keeps the screen above other programs' windows (a topmost window is showing) or not.
    virtual void setAlwaysOnTop(bool onTop) = 0;
    virtual void beep() = 0;
    // MessageBeep calls so far that reached this screen.
    virtual uint64_t beepCount() const = 0;
    // Queues an event as if it came from the devices; safe from any thread. Ends a wait.
    virtual void injectInput(const InputEvent& event) = 0;
    // Writes the current frame to the snapshot path, if one is configured.
    virtual void writeSnapshot() = 0;
    // From now to the end, no other program of the display gets a key or a pointer event: the
    // window holds the keyboard and the pointer, taking them again when they are taken away.
    // With keyboardRequired, a keyboard that cannot be held for kKeyboardHoldLimitMs ends the
    // program (as a Quit does) and inputHoldFailed() says so afterwards. Screens without a
    // display of their own to hold ignore it.
    virtual void holdInput(bool keyboardRequired) { (void)keyboardRequired; }
    virtual bool inputHoldFailed() const { return false; }
    // False for a screen that passes no input on (another program's window, which that
    // program's input goes to): nothing shown there can be answered by the user.
    virtual bool passesInput() const { return true; }
};

inline constexpr int kKeyboardHoldLimitMs = 4000;

// The backend the configuration names; null (with the reason on stderr) when an sdl or a
// wayland screen cannot be opened.
std::unique_ptr<Screen> CreateScreen(const ScreenConfig& config);

// The screen of the running session (owned by video::VideoState), null when none runs.
// PublishScreen makes `screen` the one TheScreen gives; once it returns, no InjectInput or
// BeepCount is still using the screen it replaced.
void PublishScreen(Screen* screen);
Screen* TheScreen();

// Input for the current screen, as if from its devices (tests use it; any thread). Dropped
// when there is no screen.
void InjectInput(const InputEvent& event);
// The current screen's beep count; 0 when there is no screen.
uint64_t BeepCount();

}  // namespace dw::video

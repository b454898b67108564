// The screen: where the visible top-level windows are shown, and where input comes from.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "video/surface.h"

namespace dw::video {

// Input as the screen delivers it, in screen coordinates. Keys are Windows virtual-key codes.
struct InputEvent {
    enum class Kind { MouseMove, ButtonDown, ButtonUp, KeyDown, KeyUp, Character, Quit };
    Kind kind = Kind::MouseMove;
    int x = 0;
    int y = 0;
    int button = 0;          // 0 left, 1 right, 2 middle
    bool doubleClick = false;
    int virtualKey = 0;
    bool alt = false;
    bool shift = false;
    bool ctrl = false;
    bool repeat = false;
    char character = 0;      // Windows ANSI (code page 1252) for Kind::Character
};

// A visible top-level window: its surface and where it stands on the screen.
struct Layer {
    const Surface* surface = nullptr;
    int x = 0;
    int y = 0;
};

struct ScreenConfig {
    std::string backend;       // "sdl" or "headless"
    int width = 640;
    int height = 480;
    bool sizeGiven = false;    // DW_SCREEN was set
    std::string snapshotPath;  // DW_SNAPSHOT, or empty
};

// Reads DW_VIDEO, DW_SCREEN and DW_SNAPSHOT (sdl when a display is present, else headless).
ScreenConfig ScreenConfigFromEnvironment();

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
    virtual void warpCursor(int x, int y) = 0;
    virtual void beep() = 0;
    // Writes the current frame to the snapshot path, if one is configured.
    virtual void writeSnapshot() = 0;
};

std::unique_ptr<Screen> CreateScreen(const ScreenConfig& config);

// The process's one screen, set up at platform start and torn down at its end.
void SetScreen(std::unique_ptr<Screen> screen);
Screen* TheScreen();

}  // namespace dw::video

// The screen as the user's own desktop: each top-level window is a window of the desktop, of its
// own size at its own place, which the desktop's window manager decorates, stacks, moves and
// focuses as it does other programs' dialogs. The picture of all of them over the desktop
// background is still composed, for frame() and snapshots, but nothing shows it.
#pragma once

#include <SDL.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "platform/video/compositor.h"
#include "platform/video/screen.h"
#include "platform/video/sdl_beeper.h"
#include "platform/video/sdl_event_source.h"
#include "platform/video/sdl_handles.h"
#include "platform/video/snapshot_writer.h"

namespace dw::video {

class SdlDesktopScreen final : public Screen, private SdlEventTarget {
public:
    // Null, with the reason in `error`, when SDL cannot start its video (no display, ...).
    static std::unique_ptr<SdlDesktopScreen> Open(const ScreenConfig& config, std::string& error);
    ~SdlDesktopScreen() override;

    int width() const override { return frame_->width(); }
    int height() const override { return frame_->height(); }
    void present(const std::vector<Layer>& layers) override;
    const Surface& frame() const override { return *frame_; }
    bool pollInput(InputEvent& event) override;
    void waitForInput(int timeoutMs) override;
    void wake() override;
    void showCursor(bool visible) override;
    bool cursorVisible() const override;
    void warpCursor(int x, int y) override;
    void cursorPosition(int& x, int& y) const override;
    void setAlwaysOnTop(bool onTop) override;
    void beep() override;
    uint64_t beepCount() const override { return beeps_; }
    void injectInput(const InputEvent& event) override;
    void writeSnapshot() override;

private:
    // One top-level window as a window of the desktop.
    struct Shown {
        unsigned key = 0;  // Layer::window
        SdlWindowPtr window;
        uint64_t surfaceId = 0;  // the surface last copied, and its change serial then
        uint64_t serial = 0;
        int x = 0;  // where the window is believed to be, in screen coordinates: where it was
        int y = 0;  // put, or where the desktop last said it moved it
        std::string title;
        PixelRect caption;
    };

    SdlDesktopScreen() = default;
    // Makes, moves, retitles and refills the desktop's windows to match the layers, and
    // destroys those of windows no longer shown.
    void showLayers(const std::vector<Layer>& layers);
    Shown* open(const Layer& layer);
    // Copies what changed of the layer's surface into its window.
    void copy(Shown& shown, const Layer& layer);
    Shown* find(unsigned key);
    Shown* findById(uint32_t windowId);
    // A window's close and its moves by the desktop, as input events; a redraw when exposed.
    void windowEvent(const SDL_WindowEvent& e) override;
    // A position in one of the windows as a screen position; the pointer's place on the
    // desktop for an event of no window of ours.
    void eventPosition(uint32_t windowId, int windowX, int windowY, int& x, int& y) override;
    static SDL_HitTestResult HitTest(SDL_Window* window, const SDL_Point* area, void* data);

    SdlVideoSubsystem video_;
    std::vector<Shown> shown_;  // bottom first
    unsigned activeKey_ = 0;
    bool alwaysOnTop_ = false;
    bool dragByCaption_ = false;  // the window manager moves a window when asked to
    std::unique_ptr<Surface> frame_;
    Compositor compositor_;
    int originX_ = 0;  // the primary monitor's top-left corner on the X screen: screen (0, 0)
    int originY_ = 0;
    SdlEventSource events_{*this};
    std::atomic<uint64_t> beeps_{0};
    SdlBeeper beeper_;
    std::unique_ptr<SnapshotWriter> snapshot_;
};

}  // namespace dw::video

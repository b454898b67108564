// The screen as one real SDL window: full screen on the desktop, or a window of DW_SCREEN's size.
#pragma once

#include <SDL.h>

#include <atomic>
#include <memory>
#include <string>

#include "platform/video/compositor.h"
#include "platform/video/screen.h"
#include "platform/video/sdl_beeper.h"
#include "platform/video/sdl_event_source.h"
#include "platform/video/sdl_handles.h"
#include "platform/video/snapshot_writer.h"
#include "platform/video/x_input_grab.h"

namespace dw::video {

// The hints every SDL screen of the process sets before SDL's video starts.
void SetSdlHints();

class SdlScreen final : public Screen, private SdlEventTarget {
public:
    // Null, with the reason in `error`, when SDL cannot open a window (no display, ...).
    static std::unique_ptr<SdlScreen> Open(const ScreenConfig& config, std::string& error);
    ~SdlScreen() override;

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
    void holdInput(bool keyboardRequired) override;
    bool inputHoldFailed() const override { return holdFailed_; }

    // The SDL window's id and size in window coordinates, for tests and diagnostics.
    uint32_t windowId() const;
    void windowSize(int& width, int& height) const;

private:
    struct RendererDeleter {
        void operator()(SDL_Renderer* r) const { SDL_DestroyRenderer(r); }
    };
    struct TextureDeleter {
        void operator()(SDL_Texture* t) const { SDL_DestroyTexture(t); }
    };

    SdlScreen() = default;
    // Puts the frame's rectangles in `damage` on the window (the present path; every way of
    // showing the frame takes the same list).
    void show(const std::vector<PixelRect>& damage);
    // Copies them straight into the window's surface and updates only those; false when the
    // window is not drawn that way (another renderer, or a picture scaled to the window).
    bool showOnWindowSurface(const std::vector<PixelRect>& damage);
    // Draws the whole texture into the window, scaled to fit.
    void render();
    // Closes on the window's close, takes the keyboard back when the focus goes, redraws.
    void windowEvent(const SDL_WindowEvent& e) override;
    // A pointer event's position in the window as a screen position.
    void eventPosition(uint32_t windowId, int windowX, int windowY, int& x, int& y) override;
    void mapToScreen(int windowX, int windowY, int& x, int& y) const;
    // The pointer's screen position now (full screen: from the desktop, not the window).
    void pointerNow(int& x, int& y) const;
    // The pointer on the desktop, in SDL's global coordinates.
    void queryPointer(int& x, int& y) const;
    // Finds SDL's X connection and window (nothing on other video drivers) and installs the
    // process's X error handling on it.
    void attachToX();
    // Keeps the input hold up; `now`: at once rather than at the next retry time.
    void maintainHold(bool now);

    SdlVideoSubsystem video_;
    SdlWindowPtr window_;
    std::unique_ptr<SDL_Renderer, RendererDeleter> renderer_;
    std::unique_ptr<SDL_Texture, TextureDeleter> texture_;
    std::unique_ptr<Surface> frame_;
    Compositor compositor_;
    bool fullScreen_ = false;  // the window covers every monitor, from (originX_, originY_)
    int originX_ = 0;
    int originY_ = 0;
    bool textureStale_ = false;  // frame_ went to the window surface, not the texture
    SdlEventSource events_{*this};
    std::atomic<uint64_t> beeps_{0};
    SdlBeeper beeper_;
    std::unique_ptr<SnapshotWriter> snapshot_;
    Display* xDisplay_ = nullptr;  // SDL's own X connection, when SDL runs on X
    unsigned long xWindow_ = 0;
    std::unique_ptr<XInputGrab> grab_;  // while input is held
    bool keyboardRequired_ = false;
    bool holdFailed_ = false;
};

}  // namespace dw::video

// The screen drawn into another program's X window (a screen-saver framework's): its size,
// following its resizes, software rendering, no input of ours, and the end when it goes away.
#pragma once

#include <SDL.h>

#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/video/compositor.h"
#include "platform/video/frame_share.h"
#include "platform/video/input_queue.h"
#include "platform/video/screen.h"
#include "platform/video/sdl_handles.h"
#include "platform/video/snapshot_writer.h"

typedef struct _XDisplay Display;

namespace dw::video {

class SdlForeignScreen final : public Screen {
public:
    // Null, with the reason in `error`, when the window cannot be drawn into.
    static std::unique_ptr<SdlForeignScreen> Open(const ScreenConfig& config, std::string& error);
    ~SdlForeignScreen() override;

    int width() const override { return frame_->width(); }
    int height() const override { return frame_->height(); }
    void present(const std::vector<Layer>& layers) override;
    const Surface& frame() const override { return *frame_; }
    bool passesInput() const override { return false; }
    bool pollInput(InputEvent& event) override;
    void waitForInput(int timeoutMs) override;
    void wake() override;
    // The pointer is the framework's: never hidden, shown or moved from here.
    void showCursor(bool visible) override { cursorVisible_ = visible; }
    bool cursorVisible() const override { return cursorVisible_; }
    void warpCursor(int x, int y) override;
    void cursorPosition(int& x, int& y) const override;
    void setAlwaysOnTop(bool) override {}
    void beep() override { ++beeps_; }
    uint64_t beepCount() const override { return beeps_; }
    void injectInput(const InputEvent& event) override;
    void writeSnapshot() override;

    // The frame's rectangles (screen coordinates) copied into the window, scaled to its size.
    void presentRects(const std::vector<SDL_Rect>& rects);
    // From now on every frame is also published to `path`, for the modules on other monitors.
    // Publishes every frame to the shared-memory object `name` while `wanted` says another
    // module shows them; nothing is made or copied while none does.
    void shareFrames(const std::string& name, std::function<bool()> wanted) {
        shareName_ = name;
        shareWanted_ = std::move(wanted);
    }
    // The window's size now, as SDL knows it.
    void windowSize(int& width, int& height) const;

private:
    SdlForeignScreen() = default;
    // Ends the program once when the window is gone; otherwise follows its size.
    void checkWindow(bool now);
    void pushQuit();
    // Drains the wake eventfd.
    void takeWake();

    SdlVideoSubsystem video_;
    SdlWindowPtr window_;
    std::unique_ptr<Surface> frame_;
    Compositor compositor_;
    Display* xDisplay_ = nullptr;
    unsigned long xWindow_ = 0;
    int wakeFd_ = -1;  // an eventfd: wake() from any thread
    InputQueue injected_;
    std::deque<InputEvent> ended_;  // the Quit of a lost window
    bool lost_ = false;
    uint64_t lastCheckMs_ = 0;
    std::atomic<int> cursorX_{0};
    std::atomic<int> cursorY_{0};
    std::atomic<bool> cursorVisible_{true};
    std::atomic<uint64_t> beeps_{0};
    std::unique_ptr<SnapshotWriter> snapshot_;
    FrameShare share_;
    std::string shareName_;
    std::function<bool()> shareWanted_;
};

}  // namespace dw::video

// The screen in memory only: for tests and machines without a display.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>

#include "platform/video/compositor.h"
#include "platform/video/input_queue.h"
#include "platform/video/screen.h"
#include "platform/video/snapshot_writer.h"

namespace dw::video {

// A Screen with no display behind it: what a window system would hold is kept in members, and
// requests such as beep() or setAlwaysOnTop() only record that they were made, for callers to
// query.
class HeadlessScreen final : public Screen {
public:
    explicit HeadlessScreen(const ScreenConfig& config);

    int width() const override { return frame_.width(); }
    int height() const override { return frame_.height(); }
    void present(const std::vector<Layer>& layers) override;
    const Surface& frame() const override { return frame_; }
    bool pollInput(InputEvent& event) override { return input_.pop(event); }
    void waitForInput(int timeoutMs) override { input_.wait(timeoutMs); }
    void wake() override { input_.wake(); }
    void showCursor(bool visible) override { cursorVisible_ = visible; }
    bool cursorVisible() const override { return cursorVisible_; }
    void warpCursor(int x, int y) override;
    void cursorPosition(int& x, int& y) const override;
    void setAlwaysOnTop(bool onTop) override { alwaysOnTop_ = onTop; }
    bool alwaysOnTop() const { return alwaysOnTop_; }
    void beep() override { ++beeps_; }
    uint64_t beepCount() const override { return beeps_; }
    void injectInput(const InputEvent& event) override;
    void writeSnapshot() override;

private:
    // Declared before snapshot_, whose writer is constructed with this surface. Members are
    // destroyed in reverse order, so the writer goes first, while the frame still exists.
    Surface frame_;
    Compositor compositor_;
    InputQueue input_;
    // Guards cursorX_ and cursorY_ as a pair, so that a reader never gets x from one event and y
    // from another.
    mutable std::mutex cursorMutex_;
    int cursorX_;
    int cursorY_;
    std::atomic<bool> cursorVisible_{true};
    std::atomic<bool> alwaysOnTop_{false};
    std::atomic<uint64_t> beeps_{0};
    std::unique_ptr<SnapshotWriter> snapshot_;  // null without a snapshot path
};

}  // namespace dw::video

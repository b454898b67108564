/*
 * Keeps the screen as a surface in memory. Layers are composed into it incrementally, and input is
 * whatever the program injects: warpCursor() builds a mouse move and sends it down the same path
 * as injectInput().
 */
#include "platform/video/headless_screen.h"

#include <algorithm>

#include "platform/video/compositor.h"

namespace dw::video {

HeadlessScreen::HeadlessScreen(const ScreenConfig& config)
    : frame_(config.width, config.height), cursorX_(config.width / 2), cursorY_(config.height / 2) {
    ComposeLayers({}, kDesktopColor, frame_);
    if (!config.snapshotPath.empty()) snapshot_ = std::make_unique<SnapshotWriter>(config.snapshotPath, frame_);
}

void HeadlessScreen::present(const std::vector<Layer>& layers) {
    // Only what changed is composed again. The snapshot writer copies the frame when a write is
    // due, not here.
    std::unique_lock<std::mutex> frameLock;
    // Held until the function returns, so the snapshot writer cannot copy a half-composed frame.
    // Without a writer the lock stays empty.
    if (snapshot_) frameLock = snapshot_->lockFrame();
    compositor_.compose(layers, kDesktopColor, frame_);
    if (snapshot_) snapshot_->frameChanged();
}

void HeadlessScreen::warpCursor(int x, int y) {
    InputEvent move;
    move.kind = InputEvent::Kind::MouseMove;
    move.x = std::clamp(x, 0, width() - 1);
    move.y = std::clamp(y, 0, height() - 1);
    injectInput(move);
}

void HeadlessScreen::cursorPosition(int& x, int& y) const {
    std::lock_guard lock(cursorMutex_);
    x = cursorX_;
    y = cursorY_;
}

void HeadlessScreen::injectInput(const InputEvent& event) {
    using Kind = InputEvent::Kind;
    if (event.kind == Kind::MouseMove || event.kind == Kind::ButtonDown || event.kind == Kind::ButtonUp) {
        // The cursor is updated before the event is queued, so a thread that pops the event
        // already finds the new position; the mutex is released before the push.
        std::lock_guard lock(cursorMutex_);
        cursorX_ = event.x;
        cursorY_ = event.y;
    }
    input_.push(event);
}

void HeadlessScreen::writeSnapshot() {
    if (snapshot_) snapshot_->writeNow();
}

}  // namespace dw::video

/*
 * Fits a screen's picture into a window without distorting it and converts points both ways. The
 * constructor settles one rectangle, its size and its offset in the window, and both conversions
 * read only that, so a resized window needs a new object.
 */
#include "platform/video/viewport.h"

#include <algorithm>
#include <cstdint>

namespace dw::video {

Viewport::Viewport(int screenWidth, int screenHeight, int windowWidth, int windowHeight)
    : screenWidth_(screenWidth), screenHeight_(screenHeight), width_(screenWidth), height_(screenHeight) {
    if (windowWidth <= 0 || windowHeight <= 0 || (windowWidth == screenWidth && windowHeight == screenHeight)) {
        return;
    }
    // Compare the proportions in 64 bits: width/height of the window against the screen's.
    if (int64_t{windowWidth} * screenHeight <= int64_t{windowHeight} * screenWidth) {
        width_ = windowWidth;
        height_ = static_cast<int>(int64_t{screenHeight} * windowWidth / screenWidth);
    } else {
        // The window is the wider shape, so its height sets the scale: a 640x480 screen in a
        // 1920x1080 window becomes 1440x1080 at x 240, y 0.
        height_ = windowHeight;
        width_ = static_cast<int>(int64_t{screenWidth} * windowHeight / screenHeight);
    }
    // A sliver of a window can round a side down to 0, and windowToScreen() divides by both.
    width_ = std::max(width_, 1);
    height_ = std::max(height_, 1);
    x_ = (windowWidth - width_) / 2;
    y_ = (windowHeight - height_) / 2;
}

void Viewport::windowToScreen(int wx, int wy, int& sx, int& sy) const {
    const int64_t rx = int64_t{wx - x_} * screenWidth_;
    const int64_t ry = int64_t{wy - y_} * screenHeight_;
    // Floor division, so that points left of or above the picture stay outside before clamping.
    auto floorDiv = [](int64_t a, int64_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); };
    sx = static_cast<int>(std::clamp<int64_t>(floorDiv(rx, width_), 0, screenWidth_ - 1));
    sy = static_cast<int>(std::clamp<int64_t>(floorDiv(ry, height_), 0, screenHeight_ - 1));
}

void Viewport::screenToWindow(int sx, int sy, int& wx, int& wy) const {
    // In that 1440-wide picture, screen x 0 gives 240 + 1440 / 1280 = 241.
    wx = x_ + static_cast<int>((int64_t{sx} * 2 + 1) * width_ / (int64_t{screenWidth_} * 2));
    wy = y_ + static_cast<int>((int64_t{sy} * 2 + 1) * height_ / (int64_t{screenHeight_} * 2));
}

}  // namespace dw::video

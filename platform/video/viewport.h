// Where the screen's picture stands in a window of another size, and how points map between them.
#pragma once

namespace dw::video {

class Viewport {
public:
    // The picture scaled to fit the window with its proportions kept, centred.
    Viewport(int screenWidth, int screenHeight, int windowWidth, int windowHeight);

    int x() const { return x_; }
    int y() const { return y_; }
    int width() const { return width_; }
    int height() const { return height_; }
    // A window point as a screen point, clamped to the screen.
    void windowToScreen(int wx, int wy, int& sx, int& sy) const;
    // A screen point as the window point at the middle of its scaled pixel.
    void screenToWindow(int sx, int sy, int& wx, int& wy) const;

private:
    int screenWidth_;
    int screenHeight_;
    int x_ = 0;
    int y_ = 0;
    int width_;
    int height_;
};

}  // namespace dw::video

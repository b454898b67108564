/*
 * Draws shapes and letter-coded sprites into an array of colours stored row by row from the top.
 * The drawing methods all end in Plot, which drops points outside the canvas, so a shape may hang
 * over an edge and later calls paint over earlier ones. Widths and heights count pixels, while
 * line ends are inclusive.
 */
#include "canvas.h"

#include <algorithm>
#include <cstdlib>
#include <stdexcept>
#include <string>

namespace dw::paint {

namespace {

Colour FromLetter(char letter) {
    switch (letter) {
    case 'k': return Black;
    case 'm': return Maroon;
    case 'g': return Green;
    case 'o': return Olive;
    case 'n': return Navy;
    case 'p': return Purple;
    case 't': return Teal;
    case 's': return Silver;
    case 'd': return Grey;
    case 'r': return Red;
    case 'l': return Lime;
    case 'y': return Yellow;
    case 'b': return Blue;
    case 'f': return Fuchsia;
    case 'c': return Aqua;
    case 'w': return White;
    default: throw std::invalid_argument(std::string("no colour for sprite letter '") + letter + "'");
    }
}

}  // namespace

Canvas::Canvas(int width, int height, Colour fill)
    : width_(width), height_(height), pixels_(static_cast<size_t>(width * height), fill) {}

void Canvas::Plot(int x, int y, Colour c) {
    // x needs its own check: x equal to width_ would otherwise land on the first pixel of the next
    // row.
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
    pixels_[static_cast<size_t>(y * width_ + x)] = c;
}

void Canvas::Fill(int x, int y, int w, int h, Colour c) {
    for (int j = y; j < y + h; ++j) {
        for (int i = x; i < x + w; ++i) Plot(i, j, c);
    }
}

// The ends may come in either order: 5 and 2 paint the four pixels 2 to 5.
void Canvas::HLine(int x0, int x1, int y, Colour c) {
    for (int x = std::min(x0, x1); x <= std::max(x0, x1); ++x) Plot(x, y, c);
}

void Canvas::VLine(int x, int y0, int y1, Colour c) {
    for (int y = std::min(y0, y1); y <= std::max(y0, y1); ++y) Plot(x, y, c);
}

void Canvas::Frame(int x, int y, int w, int h, Colour c) {
    HLine(x, x + w - 1, y, c);
    HLine(x, x + w - 1, y + h - 1, c);
    VLine(x, y, y + h - 1, c);
    VLine(x + w - 1, y, y + h - 1, c);
}

// Bresenham's algorithm, in integers for every direction; err tracks the distance from the true
// line. From (0,0) to (3,1) it starts at 2 and plots (0,0), (1,0), (2,1), (3,1).
void Canvas::Line(int x0, int y0, int x1, int y1, Colour c) {
    const int dx = std::abs(x1 - x0), sx = x0 < x1 ? 1 : -1;
    const int dy = -std::abs(y1 - y0), sy = y0 < y1 ? 1 : -1;
    int err = dx + dy;
    for (;;) {
        Plot(x0, y0, c);
        if (x0 == x1 && y0 == y1) return;
        // Both tests use this one value, so a single pass can step in x and y together, giving a
        // diagonal move.
        const int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x0 += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y0 += sy;
        }
    }
}

// Each ring lies one pixel inside the last. Dark is drawn after light and so takes the top right
// and bottom left corners.
void Canvas::Bevel(int x, int y, int w, int h, Colour light, Colour dark, int depth) {
    for (int d = 0; d < depth; ++d) {
        HLine(x + d, x + w - 1 - d, y + d, light);
        VLine(x + d, y + d, y + h - 1 - d, light);
        HLine(x + d, x + w - 1 - d, y + h - 1 - d, dark);
        VLine(x + w - 1 - d, y + d, y + h - 1 - d, dark);
    }
}

void Canvas::Disc(int cx, int cy, int r, Colour c) {
    for (int y = -r; y <= r; ++y) {
        for (int x = -r; x <= r; ++x) {
            // The extra r rounds the outline: with r 2 the limit is 6, so (2,1) at 5 is painted
            // and (2,2) at 8 is not.
            if (x * x + y * y <= r * r + r) Plot(cx + x, cy + y, c);
        }
    }
}

void Canvas::Ellipse(int x, int y, int w, int h, Colour c) {
    const double rx = w / 2.0, ry = h / 2.0;
    for (int j = 0; j < h; ++j) {
        for (int i = 0; i < w; ++i) {
            // Measured from pixel centres, which keeps even sizes symmetric: a width of 4 gives
            // -0.75, -0.25, 0.25 and 0.75.
            const double nx = (i + 0.5 - rx) / rx, ny = (j + 0.5 - ry) / ry;
            if (nx * nx + ny * ny <= 1.0) Plot(x + i, y + j, c);
        }
    }
}

void Canvas::Sprite(int x, int y, std::initializer_list<const char*> rows) {
    int j = 0;
    for (const char* row : rows) {
        for (int i = 0; row[i] != '\0'; ++i) {
            // Dots and spaces leave what lies beneath. An unknown letter throws even off the
            // canvas, with the pixels before it already drawn.
            if (row[i] != '.' && row[i] != ' ') Plot(x + i, y + j, FromLetter(row[i]));
        }
        ++j;
    }
}

void Canvas::Recolour(int x, int y, int w, int h, Colour from, Colour to) {
    for (int j = y; j < y + h; ++j) {
        for (int i = x; i < x + w; ++i) {
            // The bounds come first because At reads the pixel before Plot could reject it.
            if (i >= 0 && j >= 0 && i < width_ && j < height_ && At(i, j) == from) Plot(i, j, to);
        }
    }
}

}  // namespace dw::paint

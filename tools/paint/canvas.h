// A picture of palette colours, and the few drawing primitives the pictures are made of.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <vector>

#include "palette.h"

namespace dw::paint {

class Canvas {
public:
    Canvas(int width, int height, Colour fill = Black);

    int Width() const { return width_; }
    int Height() const { return height_; }
    Colour At(int x, int y) const { return pixels_[static_cast<std::size_t>(y * width_ + x)]; }

    // Everything clips at the edges.
    void Plot(int x, int y, Colour c);
    void Fill(int x, int y, int w, int h, Colour c);
    void HLine(int x0, int x1, int y, Colour c);
    void VLine(int x, int y0, int y1, Colour c);
    void Frame(int x, int y, int w, int h, Colour c);
    void Line(int x0, int y0, int x1, int y1, Colour c);
    // A 3-D edge `depth` pixels deep: `light` on the top and left, `dark` on the bottom and right.
    void Bevel(int x, int y, int w, int h, Colour light, Colour dark, int depth = 1);
    void Disc(int cx, int cy, int r, Colour c);
    void Ellipse(int x, int y, int w, int h, Colour c);  // filled, inside the box
    // Pixel art: one string per row; each letter is a colour ('k' black, 'm' maroon, 'g' green,
    // 'o' olive, 'n' navy, 'p' purple, 't' teal, 's' silver, 'd' dark grey, 'r' red, 'l' lime,
    // 'y' yellow, 'b' blue, 'f' fuchsia, 'c' cyan, 'w' white); '.' and ' ' leave the pixel.
    void Sprite(int x, int y, std::initializer_list<const char*> rows);
    // Every pixel of colour `from` inside the box becomes `to`.
    void Recolour(int x, int y, int w, int h, Colour from, Colour to);

private:
    int width_;
    int height_;
    std::vector<Colour> pixels_;
};

}  // namespace dw::paint

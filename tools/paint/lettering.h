// Two bitmap fonts of our own for the lettering in the pictures: a bold display face for the
// product name and a small face for short captions. Each covers only the letters it is used
// for; asking for another is a programming error and throws.
#pragma once

#include <string>

#include "canvas.h"

namespace dw::paint {

enum class Face { Display, Small };

// Width in pixels of `text` set in `face`, with `spacing` blank columns between letters.
int TextWidth(Face face, const std::string& text, int spacing = 1);
// Sets `text` with its top-left corner at (x, y). The display face is 17 pixels high, the
// small face 7.
void DrawText(Canvas& canvas, Face face, int x, int y, const std::string& text, Colour colour, int spacing = 1);

}  // namespace dw::paint

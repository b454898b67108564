// Laying out DrawText's text: '&' prefixes, line feeds, word breaks and tab stops.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/gdi/font_face.h"
#include "win16/types.h"

namespace dw::gdi {

// Measures characters on a line: advances from the font, tabs to the next tab stop when
// tabWidth is nonzero (stops every tabWidth pixels from the line's start).
class LineMeasure {
public:
    LineMeasure(FontFace& face, int tabWidth) : face_(face), tabWidth_(tabWidth) {}
    // The pen position after `c`, when it is at `x` before it.
    int advance(int x, char c) const;
    int width(std::string_view text) const;
    FontFace& face() const { return face_; }

private:
    FontFace& face_;
    int tabWidth_;
};

struct LaidLine {
    std::string text;                // as drawn: prefixes removed
    std::vector<size_t> underlined;  // positions in `text` of characters to underline
    int width = 0;
};

// Breaks `text` into the lines DrawText draws with `format` in a rectangle `maxWidth` wide.
// DT_SINGLELINE keeps one line; otherwise line feeds (LF, CR LF or CR) end lines and
// DT_WORDBREAK wraps between words (a word wider than the line stands alone on it). Unless
// DT_NOPREFIX, "&x" underlines x and "&&" is one '&'.
std::vector<LaidLine> LayoutText(const LineMeasure& measure, std::string_view text, UINT format, int maxWidth);

}  // namespace dw::gdi

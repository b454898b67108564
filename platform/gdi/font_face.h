// A realized font: one TrueType file at one pixel size, its Windows-style metrics, and a cache
// of its rendered glyphs for the 256 Windows ANSI characters.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace dw::gdi {

struct FontMetrics {
    int height = 0;  // cell height: ascent + descent
    int ascent = 0;
    int descent = 0;
    int internalLeading = 0;  // cell height less the character (em) height
    int externalLeading = 0;
    int aveCharWidth = 0;  // advance of 'x', as raster fonts report it
    int maxCharWidth = 0;
    int underlineOffset = 0;  // rows below the baseline
    int lineThickness = 1;
    int strikeOffset = 0;  // rows above the baseline
};

// One glyph as a coverage map (0 to 255 per pixel) placed relative to the pen on the baseline.
struct Glyph {
    int advance = 0;
    int left = 0;  // columns from the pen to the first column of the map
    int top = 0;   // rows from the first row of the map up to the baseline
    int width = 0;
    int height = 0;
    std::vector<uint8_t> coverage;
};

struct FaceSpec {
    std::string path;       // TrueType file; empty: no outlines, metrics only
    int pixelsPerEm = 12;   // the em (character height) asked for, when cellHeight is 0
    int cellHeight = 0;     // nonzero: the cell height asked for (a positive lfHeight)
    bool embolden = false;  // bold wanted but the file is not a bold face
    bool slant = false;     // italic wanted but the file is not an italic face
    bool operator==(const FaceSpec&) const = default;
};

class FontFace {
public:
    // The face for `wanted`, shared by every font that asks for the same one.
    static std::shared_ptr<FontFace> Get(const FaceSpec& wanted);

    explicit FontFace(const FaceSpec& wanted);
    ~FontFace();
    FontFace(const FontFace&) = delete;
    FontFace& operator=(const FontFace&) = delete;

    const FaceSpec& wanted() const { return wanted_; }
    const FontMetrics& metrics() const { return metrics_; }
    int pixelsPerEm() const { return ppem_; }
    // The glyph of a Windows ANSI (code page 1252) character; control characters are empty.
    const Glyph& glyph(unsigned char c);
    int advance(unsigned char c) { return glyph(c).advance; }
    int textWidth(std::string_view text);

    // Whether outlines could be loaded; without them text has metrics but no pixels.
    bool hasOutlines() const { return face_ != nullptr; }

private:
    struct FaceDeleter {
        void operator()(void* face) const;
    };
    Glyph render(unsigned char c);
    void computeMetrics();

    FaceSpec wanted_;
    std::unique_ptr<void, FaceDeleter> faceHolder_;
    void* face_ = nullptr;  // FT_Face, kept opaque so that users need no FreeType headers
    int ppem_ = 1;
    FontMetrics metrics_;
    std::array<std::unique_ptr<Glyph>, 256> glyphs_;
};

// Unicode code point of a Windows ANSI character.
char32_t AnsiToUnicode(unsigned char c);

}  // namespace dw::gdi

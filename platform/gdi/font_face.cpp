#include "platform/gdi/font_face.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SYNTHESIS_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cmath>
#include <mutex>

namespace dw::gdi {
namespace {

// The FreeType library and the faces realized so far. Never destroyed: fonts held in the GDI
// table may be released during static destruction.
class FontSystem {
public:
    FontSystem() {
        if (FT_Init_FreeType(&library_) != 0) library_ = nullptr;
    }
    FT_Library library() const { return library_; }

    std::shared_ptr<FontFace> get(const FaceSpec& wanted) {
        std::lock_guard lock(mutex_);
        for (const auto& face : faces_) {
            if (face->wanted() == wanted) return face;
        }
        auto face = std::make_shared<FontFace>(wanted);
        faces_.push_back(face);
        return face;
    }

private:
    FT_Library library_ = nullptr;
    std::mutex mutex_;
    // Kept for the life of the process: programs use a handful of sizes, and a font made again
    // (each dialog makes its own) finds its glyphs already rendered.
    std::vector<std::shared_ptr<FontFace>> faces_;
};

FontSystem& Fonts() {
    static FontSystem* system = new FontSystem;
    return *system;
}

// Characters 0x80 to 0x9F of code page 1252; 0 where the code page leaves a hole.
constexpr char16_t kCp1252High[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                      0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                      0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

int CeilDiv(long a, long b) { return static_cast<int>((a + b - 1) / b); }

}  // namespace

char32_t AnsiToUnicode(unsigned char c) {
    if (c >= 0x80 && c < 0xA0) return kCp1252High[c - 0x80];
    return c;
}

std::shared_ptr<FontFace> FontFace::Get(const FaceSpec& wanted) { return Fonts().get(wanted); }

void FontFace::FaceDeleter::operator()(void* face) const {
    if (face) FT_Done_Face(static_cast<FT_Face>(face));
}

FontFace::FontFace(const FaceSpec& wanted) : wanted_(wanted) {
    FT_Library library = Fonts().library();
    FT_Face face = nullptr;
    if (library && !wanted_.path.empty() && FT_New_Face(library, wanted_.path.c_str(), 0, &face) != 0) {
        face = nullptr;
    }
    faceHolder_.reset(face);
    face_ = face;
    computeMetrics();
}

FontFace::~FontFace() = default;

void FontFace::computeMetrics() {
    // Cell ascent and descent in font units: the Windows metrics of the OS/2 table where the
    // font has them, as Windows sizes a TrueType font's cell.
    long unitsPerEm = 2048, winAscent = 1854, winDescent = 434;
    auto face = static_cast<FT_Face>(face_);
    if (face) {
        unitsPerEm = face->units_per_EM;
        winAscent = face->ascender;
        winDescent = -face->descender;
        if (auto os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
            os2 && os2->usWinAscent + os2->usWinDescent > 0) {
            winAscent = os2->usWinAscent;
            winDescent = os2->usWinDescent;
        }
    }
    FontMetrics& m = metrics_;
    if (wanted_.cellHeight > 0) {
        // A cell height was asked for: the em is that share of it that the font's em is of
        // its Windows ascent plus descent.
        ppem_ = std::max(1, static_cast<int>(std::lround(static_cast<double>(wanted_.cellHeight) * unitsPerEm /
                                                         (winAscent + winDescent))));
        m.height = wanted_.cellHeight;
        m.ascent = static_cast<int>(std::lround(static_cast<double>(m.height) * winAscent / (winAscent + winDescent)));
        m.descent = m.height - m.ascent;
    } else {
        ppem_ = std::max(1, wanted_.pixelsPerEm);
        m.ascent = CeilDiv(winAscent * ppem_, unitsPerEm);
        m.descent = CeilDiv(winDescent * ppem_, unitsPerEm);
        m.height = m.ascent + m.descent;
    }
    if (face && FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(ppem_)) != 0) {
        faceHolder_.reset();
        face_ = nullptr;
    }
    const int ppem = ppem_;
    m.internalLeading = std::max(0, m.height - ppem);
    m.externalLeading = 0;
    m.lineThickness = std::max(1, (ppem + 6) / 14);
    m.underlineOffset = std::min(std::max(1, m.descent / 2), std::max(1, m.descent - m.lineThickness));
    m.strikeOffset = std::max(1, m.ascent / 3);
    if (face_) {
        m.aveCharWidth = glyph('x').advance;
        int widest = 0;
        for (int c = 0x20; c < 0x100; ++c) widest = std::max(widest, glyph(static_cast<unsigned char>(c)).advance);
        m.maxCharWidth = widest;
    } else {
        m.aveCharWidth = std::max(1, ppem / 2);
        m.maxCharWidth = ppem;
    }
}

const Glyph& FontFace::glyph(unsigned char c) {
    auto& slot = glyphs_[c];
    if (!slot) slot = std::make_unique<Glyph>(render(c));
    return *slot;
}

Glyph FontFace::render(unsigned char c) {
    Glyph g;
    const char32_t code = AnsiToUnicode(c);
    if (code < 0x20 || code == 0x7F) return g;
    auto face = static_cast<FT_Face>(face_);
    if (!face) {
        g.advance = std::max(1, ppem_ / 2);
        return g;
    }
    const FT_UInt index = FT_Get_Char_Index(face, code);
    // Monochrome hinting gives the crisp, evenly stemmed text of a screen font.
    if (FT_Load_Glyph(face, index, FT_LOAD_TARGET_MONO | FT_LOAD_NO_BITMAP) != 0) return g;
    FT_GlyphSlot slot = face->glyph;
    if (wanted_.embolden) FT_GlyphSlot_Embolden(slot);
    if (wanted_.slant) FT_GlyphSlot_Oblique(slot);
    g.advance = static_cast<int>((slot->advance.x + 32) >> 6);
    if (FT_Render_Glyph(slot, FT_RENDER_MODE_MONO) != 0) return g;
    const FT_Bitmap& bitmap = slot->bitmap;
    g.left = slot->bitmap_left;
    g.top = slot->bitmap_top;
    g.width = static_cast<int>(bitmap.width);
    g.height = static_cast<int>(bitmap.rows);
    g.coverage.assign(static_cast<size_t>(g.width) * static_cast<size_t>(g.height), 0);
    for (int y = 0; y < g.height; ++y) {
        const unsigned char* row = bitmap.buffer + static_cast<long>(y) * bitmap.pitch;
        for (int x = 0; x < g.width; ++x) {
            uint8_t value = 0;
            if (bitmap.pixel_mode == FT_PIXEL_MODE_MONO) {
                value = (row[x >> 3] & (0x80 >> (x & 7))) ? 255 : 0;
            } else if (bitmap.pixel_mode == FT_PIXEL_MODE_GRAY) {
                value = row[x];
            }
            g.coverage[static_cast<size_t>(y) * g.width + x] = value;
        }
    }
    return g;
}

int FontFace::textWidth(std::string_view text) {
    int width = 0;
    for (char ch : text) width += advance(static_cast<unsigned char>(ch));
    return width;
}

}  // namespace dw::gdi

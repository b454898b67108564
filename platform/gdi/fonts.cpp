/*
 * Turns a LOGFONT into a shared, realized face. RealizeFont picks a family from the name or pitch
 * bits, gets a file for it, and describes size and missing styles in a FaceSpec that FontFace::Get
 * looks up. CreateFontIndirect stores that face with its LOGFONT in the object table, where FaceOf
 * finds it for measuring. Handles that hold no face fall back to the system font, which is
 * realized on first use.
 */
#include "platform/gdi/fonts.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>

#include "platform/gdi/internal/font_files.h"
#include "platform/gdi/object_table.h"

namespace dw::gdi {
namespace {

constexpr int kSystemCellHeight = 16;
constexpr int kMaxFontHeight = 512;
constexpr BYTE kFixedPitch = 1;
constexpr BYTE kFamilyMask = 0xF0;
constexpr BYTE kRoman = 0x10;
constexpr BYTE kModern = 0x30;

// `max` bounds the read, so a name that fills its array without a terminating null is still
// handled.
std::string Lower(const char* text, size_t max) {
    std::string s(text, strnlen(text, max));
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// A known name wins over the pitch and family bits: "Arial" marked fixed pitch is still sans.
// Names must match whole, apart from case.
FontFamily FamilyOf(const LOGFONT& lf) {
    const std::string face = Lower(lf.lfFaceName, LF_FACESIZE);
    for (const char* name : {"courier", "courier new", "fixedsys", "terminal", "lucida console"}) {
        if (face == name) return FontFamily::Mono;
    }
    for (const char* name : {"tms rmn", "times new roman", "times", "ms serif", "roman"}) {
        if (face == name) return FontFamily::Serif;
    }
    for (const char* name : {"ms sans serif", "helv", "helvetica", "arial", "system"}) {
        if (face == name) return FontFamily::Sans;
    }
    // Pitch is tested before family, so 0x11 (fixed pitch, Roman) gives Mono.
    if ((lf.lfPitchAndFamily & 0x3) == kFixedPitch) return FontFamily::Mono;
    switch (lf.lfPitchAndFamily & kFamilyMask) {
    case kRoman: return FontFamily::Serif;
    case kModern: return FontFamily::Mono;
    default: return FontFamily::Sans;
    }
}

LOGFONT MakeLogFont(int height, int weight, BYTE pitchAndFamily, const char* face) {
    LOGFONT lf{};
    lf.lfHeight = static_cast<int16_t>(height);
    lf.lfWeight = static_cast<int16_t>(weight);
    lf.lfPitchAndFamily = pitchAndFamily;
    std::strncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
    return lf;
}

FontFace& SystemFace() {
    // Never freed, so the returned reference holds even during static destruction.
    static std::shared_ptr<FontFace>* face = new std::shared_ptr<FontFace>(RealizeFont(StockFontLogFont(SYSTEM_FONT)));
    return **face;
}

}  // namespace

std::shared_ptr<FontFace> RealizeFont(const LOGFONT& lf) {
    const bool bold = lf.lfWeight >= FW_BOLD;
    const bool italic = lf.lfItalic != 0;
    const FontFile file = FindFontFile(FamilyOf(lf), bold, italic);
    FaceSpec wanted;
    wanted.path = file.path;
    // Synthesize only what the file lacks; a bold file emboldened again would come out too heavy.
    wanted.embolden = bold && !file.boldBuiltIn;
    wanted.slant = italic && !file.italicBuiltIn;
    // Clamping first also keeps the negation below in range: -32768 becomes -512, then an em of
    // 512.
    const int height = std::clamp<int>(lf.lfHeight, -kMaxFontHeight, kMaxFontHeight);
    if (height < 0) {
        wanted.pixelsPerEm = -height;
    } else {
        // A height of -11 asks for an 11-pixel em, 20 for a 20-pixel cell, and 0 for the 16-pixel
        // default.
        wanted.cellHeight = height > 0 ? height : kSystemCellHeight;
    }
    return FontFace::Get(wanted);
}

LOGFONT StockFontLogFont(int index) {
    switch (index) {
    case ANSI_VAR_FONT: return MakeLogFont(-11, FW_NORMAL, VARIABLE_PITCH | FF_SWISS, "MS Sans Serif");
    case ANSI_FIXED_FONT: return MakeLogFont(-11, FW_NORMAL, kFixedPitch | kModern, "Courier");
    case OEM_FIXED_FONT: return MakeLogFont(12, FW_NORMAL, kFixedPitch | kModern, "Terminal");
    case SYSTEM_FIXED_FONT: return MakeLogFont(15, FW_NORMAL, kFixedPitch | kModern, "Fixedsys");
    default: return MakeLogFont(kSystemCellHeight, FW_BOLD, VARIABLE_PITCH | FF_SWISS, "System");
    }
}

FontFace& FaceOf(HFONT font) {
    // The reference stays valid after the font is deleted, because the face cache keeps its faces
    // for the life of the process.
    if (auto object = Objects().get<FontObject>(font); object && object->face) return *object->face;
    return SystemFace();
}

BaseUnits DialogBaseUnits(HFONT font) {
    FontFace& face = FaceOf(font);
    const int letters = face.textWidth("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    // Adding 26, half of 52, rounds to nearest: a total of 390 is 7.5 per letter and gives 8.
    return {std::max(1, (letters + 26) / 52), face.metrics().height};
}

int SystemFontCellHeight() { return SystemFace().metrics().height; }

int SystemFontAverageWidth() { return DialogBaseUnits(0).x; }

}  // namespace dw::gdi

HFONT CreateFontIndirect(const LOGFONT* logFont) {
    if (!logFont) return 0;
    dw::gdi::FontObject font;
    font.logFont = *logFont;
    // The caller's name may fill the whole array; the stored copy must end in a null.
    font.logFont.lfFaceName[LF_FACESIZE - 1] = '\0';
    font.face = dw::gdi::RealizeFont(font.logFont);
    return dw::gdi::Objects().add(std::move(font));
}

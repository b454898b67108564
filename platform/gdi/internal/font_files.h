// Finding the packaged TrueType files that stand in for the Windows fonts.
#pragma once

#include <string>

namespace dw::gdi {

enum class FontFamily { Sans, Serif, Mono };

struct FontFile {
    std::string path;            // empty when no font of any family is installed
    bool boldBuiltIn = false;    // the file is a bold face
    bool italicBuiltIn = false;  // the file is an italic or oblique face
};

// The best installed file for a family and style: the style's own file where one is installed,
// else the regular file (the caller then emboldens or slants it), else a sans file. Looks in
// the directories of $DW_FONT_DIRS (colon-separated) or the built-in list, then /usr/share/fonts.
FontFile FindFontFile(FontFamily family, bool bold, bool italic);

}  // namespace dw::gdi

// A 16-bit dialog template as the dialog manager reads it from a program's resources.
//
// Layout (little-endian): DWORD style, BYTE item count, WORD x, y, cx, cy, the menu (a zero
// byte for none, 0xFF and a WORD for an id, or a text), the class name (empty for the dialog
// class), the caption, and with DS_SETFONT a WORD point size and the face name. Each item:
// WORD x, y, cx, cy, WORD id, DWORD style, the class (one byte 0x80 button, 0x81 edit,
// 0x82 static, 0x83 list box, 0x84 scroll bar, 0x85 combo box, or a text), the text (a text,
// or 0xFF and a WORD resource id), and a byte counting creation data that follows.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "win16/types.h"

namespace dw::dialogs {

struct DialogItemTemplate {
    int16_t x = 0;
    int16_t y = 0;
    int16_t cx = 0;
    int16_t cy = 0;
    uint16_t id = 0;
    DWORD style = 0;
    std::string className;  // upper case for the predefined classes
    std::string text;
    std::optional<uint16_t> textId;  // the text was a resource id (an icon)
    std::vector<unsigned char> creationData;
};

struct DialogTemplate {
    DWORD style = 0;
    int16_t x = 0;
    int16_t y = 0;
    int16_t cx = 0;
    int16_t cy = 0;
    std::string menu;  // empty when the dialog has none
    std::optional<uint16_t> menuId;
    std::string className;  // empty: the dialog class
    std::string caption;
    uint16_t pointSize = 0;  // with DS_SETFONT
    std::string faceName;
    std::vector<DialogItemTemplate> items;
};

// The template in `bytes`; nothing when it is cut short or names an unknown class byte.
std::optional<DialogTemplate> ParseDialogTemplate(std::span<const unsigned char> bytes);

// The class name of a one-byte predefined class, or null.
const char* PredefinedClassName(uint8_t classByte);

}  // namespace dw::dialogs

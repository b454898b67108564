// A dialog and its controls, and their 16-bit Windows template layout.
//
// Template (all numbers little-endian):
//   DWORD style, BYTE item count, WORD x, y, cx, cy,
//   menu name (zero-terminated; a lone 0 byte for none; 0xFF and a WORD for a numeric id),
//   class name (zero-terminated; a lone 0 byte for the dialog class),
//   caption (zero-terminated),
//   when style has DS_SETFONT: WORD point size, face name (zero-terminated);
// then per item:
//   WORD x, y, cx, cy, WORD id, DWORD style,
//   class: one byte 0x80 button, 0x81 edit, 0x82 static, 0x83 list box, 0x84 scroll bar,
//          0x85 combo box, or a zero-terminated class name,
//   text: zero-terminated, or 0xFF and a WORD for a numeric resource id (an icon),
//   BYTE length of creation data (always 0).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "diagnostics.h"

namespace dw::rc {

// Either a text or a numeric id, for the places where a template may hold either.
struct NameOrOrdinal {
    std::optional<uint16_t> ordinal;
    std::string text;
};

struct DialogItem {
    int16_t x = 0, y = 0, cx = 0, cy = 0;
    uint16_t id = 0;
    uint32_t style = 0;
    uint8_t classAtom = 0;  // 0x80..0x85, or 0 when className is used
    std::string className;
    NameOrOrdinal text;
    Location where;
};

struct DialogTemplate {
    uint32_t style = 0;
    int16_t x = 0, y = 0, cx = 0, cy = 0;
    NameOrOrdinal menu;
    std::string className;
    std::string caption;
    uint16_t pointSize = 0;
    std::string faceName;
    std::vector<DialogItem> items;
    Location where;
};

// The one-byte class of a predefined control class name (any letter case), or 0.
uint8_t PredefinedClassAtom(const std::string& className);

// Encodes the template; throws RcError for what the layout cannot hold (more than 255
// controls, a zero byte inside a text).
std::vector<unsigned char> EncodeDialog(const DialogTemplate& dialog);

}  // namespace dw::rc

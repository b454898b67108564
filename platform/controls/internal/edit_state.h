// What an edit field keeps with its window, and how its text is laid out and painted.
#pragma once

#include <array>

#include "platform/controls/edit_text.h"
#include "win16/gdi.h"
#include "win16/user.h"

namespace dw::controls {

// Pixels between the field's edge and its text.
inline constexpr int kEditMargin = 1;

struct EditState {
    EditText text;
    HFONT font = 0;
    std::array<int, 256> widths{};  // advance of each character in the font
    int lineHeight = 0;
    bool focused = false;
    bool caretOn = false;
    bool dragging = false;
    bool modified = false;
};

// Measures the characters of the field's font (after WM_SETFONT, at creation).
void MeasureFont(HWND hwnd, EditState& s);
// The width of a run of shown characters in the field's font.
EditText::Measure MeasureOf(const EditState& s);
// The width the text has between the margins, and the top of the text line.
int FieldWidth(HWND hwnd);
int TextTop(HWND hwnd, const EditState& s);
// WM_PAINT: the text with its selection, and the caret while it shows.
void PaintEdit(HWND hwnd, HDC hdc, EditState& s);

}  // namespace dw::controls

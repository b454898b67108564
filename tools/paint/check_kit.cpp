// The 3-D kit's check boxes and radio buttons (bitmap 26567), 70 by 39 pixels: five columns
// of cells 14 pixels wide and three rows of cells 13 pixels high, each glyph at its cell's top
// left corner on the light grey of a 3-D dialog.
//
//   row 0, check box:  clear, checked, pressed clear, pressed checked, grayed (indeterminate)
//   row 1, radio:      clear, checked, pressed clear, pressed checked, (empty)
//   row 2, disabled:   check box clear, check box checked, radio clear, radio checked,
//                      check box grayed
//
// A check box is 13 by 13, a radio button 12 by 12.
#include "pictures.h"

namespace dw::paint {

namespace {

enum class State { Normal, Pressed, Disabled };

void CheckBox(Canvas& c, int x, int y, State state, bool checked, bool grayed) {
    c.Bevel(x, y, 13, 13, Grey, White);
    c.Bevel(x + 1, y + 1, 11, 11, Black, Silver);
    c.Fill(x + 2, y + 2, 9, 9, state == State::Normal ? White : Silver);
    if (!checked && !grayed) return;
    const Colour mark = (grayed || state == State::Disabled) ? Grey : Black;
    const char* const rows[] = {
        "......#", ".....##", "#...###", "##.###.", "#####..", ".###...", "..#....",
    };
    for (int j = 0; j < 7; ++j) {
        for (int i = 0; i < 7; ++i) {
            if (rows[j][i] == '#') c.Plot(x + 3 + i, y + 3 + j, mark);
        }
    }
}

void RadioButton(Canvas& c, int x, int y, State state, bool checked) {
    // O: outer ring, I: inner ring, i: inside. The rings are dark above the diagonal from the
    // top right to the bottom left, light below it.
    const char* const rows[] = {
        "....OOOO....", "..OOIIIIOO..", ".OIIiiiiIIO.", ".OIiiiiiiIO.", "OIiiiiiiiiIO", "OIiiiiiiiiIO",
        "OIiiiiiiiiIO", "OIiiiiiiiiIO", ".OIiiiiiiIO.", ".OIIiiiiIIO.", "..OOIIIIOO..", "....OOOO....",
    };
    const Colour inside = state == State::Normal ? White : Silver;
    for (int j = 0; j < 12; ++j) {
        for (int i = 0; i < 12; ++i) {
            const bool dark = i + j <= 10;
            switch (rows[j][i]) {
            case 'O': c.Plot(x + i, y + j, dark ? Grey : White); break;
            case 'I': c.Plot(x + i, y + j, dark ? Black : Silver); break;
            case 'i': c.Plot(x + i, y + j, inside); break;
            default: break;
            }
        }
    }
    if (checked) {
        const Colour dot = state == State::Disabled ? Grey : Black;
        c.Fill(x + 5, y + 4, 2, 4, dot);
        c.Fill(x + 4, y + 5, 4, 2, dot);
    }
}

}  // namespace

Canvas PaintCheckKit() {
    Canvas c(70, 39, Silver);
    auto cell = [](int column, int row) { return std::pair{column * 14, row * 13}; };
    {
        auto [x, y] = cell(0, 0);
        CheckBox(c, x, y, State::Normal, false, false);
    }
    {
        auto [x, y] = cell(1, 0);
        CheckBox(c, x, y, State::Normal, true, false);
    }
    {
        auto [x, y] = cell(2, 0);
        CheckBox(c, x, y, State::Pressed, false, false);
    }
    {
        auto [x, y] = cell(3, 0);
        CheckBox(c, x, y, State::Pressed, true, false);
    }
    {
        auto [x, y] = cell(4, 0);
        CheckBox(c, x, y, State::Normal, false, true);
    }
    {
        auto [x, y] = cell(0, 1);
        RadioButton(c, x, y, State::Normal, false);
    }
    {
        auto [x, y] = cell(1, 1);
        RadioButton(c, x, y, State::Normal, true);
    }
    {
        auto [x, y] = cell(2, 1);
        RadioButton(c, x, y, State::Pressed, false);
    }
    {
        auto [x, y] = cell(3, 1);
        RadioButton(c, x, y, State::Pressed, true);
    }
    {
        auto [x, y] = cell(0, 2);
        CheckBox(c, x, y, State::Disabled, false, false);
    }
    {
        auto [x, y] = cell(1, 2);
        CheckBox(c, x, y, State::Disabled, true, false);
    }
    {
        auto [x, y] = cell(2, 2);
        RadioButton(c, x, y, State::Disabled, false);
    }
    {
        auto [x, y] = cell(3, 2);
        RadioButton(c, x, y, State::Disabled, true);
    }
    {
        auto [x, y] = cell(4, 2);
        CheckBox(c, x, y, State::Disabled, false, true);
    }
    return c;
}

}  // namespace dw::paint

/*
 * Measures the edit field's font and paints the field. MeasureFont stores a width for each of the
 * 256 character codes and the line height in EditState; the other functions only add up those
 * numbers, so it must run first and again after each font change. PaintEdit draws in a fixed
 * order: background, text runs, right margin, caret.
 */
#include <algorithm>

#include "platform/controls/control_support.h"
#include "platform/controls/internal/edit_state.h"

namespace dw::controls {

void MeasureFont(HWND hwnd, EditState& s) {
    WindowDc dc(hwnd);
    const Selected font(dc.dc(), FontOrSystem(s.font));
    for (int c = 0; c < 256; ++c) {
        const char ch = static_cast<char>(c);
        s.widths[static_cast<size_t>(c)] = LOWORD(GetTextExtent(dc.dc(), &ch, 1));
    }
    TEXTMETRIC tm{};
    GetTextMetrics(dc.dc(), &tm);
    s.lineHeight = tm.tmHeight;
}

EditText::Measure MeasureOf(const EditState& s) {
    // The returned function refers to `s` and does not copy it, so it must not outlive the state.
    // The cast keeps codes from 0x80 up from becoming negative indexes.
    return [&s](std::string_view run) {
        int width = 0;
        for (char c : run) width += s.widths[static_cast<unsigned char>(c)];
        return width;
    };
}

int FieldWidth(HWND hwnd) {
    RECT client;
    GetClientRect(hwnd, &client);
    // A window narrower than its two margins still gets a width of 1, never zero or less.
    return std::max(1, client.right - 2 * kEditMargin);
}

int TextTop(HWND hwnd, const EditState& s) {
    RECT client;
    GetClientRect(hwnd, &client);
    return std::max(0, (client.bottom - s.lineHeight) / 2);
}

void PaintEdit(HWND hwnd, HDC hdc, EditState& s) {
    RECT client;
    GetClientRect(hwnd, &client);
    const Selected font(hdc, FontOrSystem(s.font));
    const HBRUSH background = ControlColors(hwnd, hdc, CTLCOLOR_EDIT);
    FillRect(hdc, &client, background);
    // Must follow ControlColors, which sets the text colour and would replace the grey.
    if (!IsWindowEnabled(hwnd)) SetTextColor(hdc, GetSysColor(COLOR_GRAYTEXT));
    const EditText::Measure measure = MeasureOf(s);
    const std::string shown = s.text.shown();
    const size_t first = std::min(s.text.firstVisible(), shown.size());
    const int top = TextTop(hwnd, s);
    const RECT field{static_cast<int16_t>(kEditMargin), 0, static_cast<int16_t>(client.right - kEditMargin),
                     client.bottom};
    // The text in up to three runs: before, inside and after the selection; the selection
    // shows only while the field has the focus (or keeps it shown with ES_NOHIDESEL).
    const bool showSelection = s.text.hasSelection() && (s.focused || (GetWindowLong(hwnd, GWL_STYLE) & ES_NOHIDESEL));
    // A part of the selection scrolled off to the left is cut at `first`. With 11 characters,
    // `first` at 2 and 4 to 7 selected, the runs are 2 to 4, 4 to 7 and 7 to 11. When no selection
    // is shown both ends lie at the text's end, so the first run covers everything and the others
    // are empty.
    const size_t selStart = showSelection ? std::max(first, s.text.selectionStart()) : shown.size();
    const size_t selEnd = showSelection ? std::max(first, s.text.selectionEnd()) : shown.size();
    auto run = [&](size_t from, size_t to, bool selected) {
        if (from >= to) return;
        const int x = kEditMargin + measure(std::string_view(shown).substr(first, from - first));
        const int w = measure(std::string_view(shown).substr(from, to - from));
        RECT box{static_cast<int16_t>(x), static_cast<int16_t>(top), static_cast<int16_t>(x + w),
                 static_cast<int16_t>(top + s.lineHeight)};
        IntersectRect(&box, &box, &field);
        COLORREF oldText = 0;
        COLORREF oldBack = 0;
        if (selected) {
            oldText = SetTextColor(hdc, GetSysColor(COLOR_HIGHLIGHTTEXT));
            oldBack = SetBkColor(hdc, GetSysColor(COLOR_HIGHLIGHT));
            FillColor(hdc, box, GetSysColor(COLOR_HIGHLIGHT));
        }
        const int mode = SetBkMode(hdc, TRANSPARENT);
        // Characters cut by the right edge are drawn clipped to the field.
        size_t end = from;
        // Stops after the first character that reaches the right edge. With the edge at 60, a
        // start at 50 and characters 8 wide, two are drawn and the second ends at 66, inside the
        // strip repainted below.
        int width = 0;
        while (end < to && x + width < field.right) width += measure(std::string_view(shown).substr(end++, 1));
        TextOut(hdc, x, top, shown.c_str() + from, static_cast<int>(end - from));
        SetBkMode(hdc, mode);
        if (selected) {
            SetTextColor(hdc, oldText);
            SetBkColor(hdc, oldBack);
        }
    };
    run(first, std::min(selStart, shown.size()), false);
    run(selStart, selEnd, true);
    run(std::max(first, selEnd), shown.size(), false);
    // Repaint the right margin, which characters cut by the edge may have touched.
    const RECT rightMargin{field.right, 0, client.right, client.bottom};
    FillRect(hdc, &rightMargin, background);
    if (s.focused && s.caretOn) {
        // The caret inverts the pixels under it, so it is drawn last; a later fill or text run
        // would wipe it out.
        const int x = kEditMargin + s.text.caretX(measure);
        if (x < client.right) PatBlt(hdc, x, top, 1, s.lineHeight, DSTINVERT);
    }
}

}  // namespace dw::controls

/*
 * Runs the single-line edit field. EditProc finds or creates the window's EditState and hands it
 * to one handler per message. Typing, pasting and EM_REPLACESEL all go through Insert, and edits
 * by the user end in TextChanged, which marks the text modified, refreshes the view and notifies
 * the parent. Caret moves end in Refresh alone. A notification can make the parent destroy the
 * window, so code that goes on afterwards checks IsWindow first; the state itself stays valid
 * because EditProc holds a shared pointer to it for the whole message.
 */
#include "platform/controls/internal/edit_control.h"

#include <algorithm>
#include <cstring>

#include "platform/controls/clipboard.h"
#include "platform/controls/control_messages.h"
#include "platform/controls/control_support.h"
#include "platform/controls/internal/edit_state.h"
#include "win16/kernel.h"

namespace dw::controls {
namespace {

// The text the window was created with, which DefWindowProc kept at WM_NCCREATE: the edit
// field takes it over as its own.
std::string TextGivenAtCreation(HWND hwnd) {
    // DefWindowProc is called directly because a WM_GETTEXT sent to the window would come back to
    // EditProc, which answers from EditState and not from the text kept at creation.
    const auto length = static_cast<size_t>(DefWindowProc(hwnd, WM_GETTEXTLENGTH, 0, 0));
    std::string text(length + 1, '\0');
    const LRESULT got =
        DefWindowProc(hwnd, WM_GETTEXT, static_cast<WPARAM>(length + 1), static_cast<LPARAM>(FarAddress(text.data())));
    text.resize(static_cast<size_t>(got < 0 ? 0 : got));
    return text;
}

DWORD StyleOf(HWND hwnd) { return static_cast<DWORD>(GetWindowLong(hwnd, GWL_STYLE)); }

// No erase is requested, since PaintEdit fills the whole client area itself.
void Redraw(HWND hwnd) { InvalidateRect(hwnd, nullptr, FALSE); }

// After the caret moved or the text changed: scroll it into view, show it at once and redraw.
void Refresh(HWND hwnd, EditState& s) {
    // The real width counts only with ES_AUTOHSCROLL. Otherwise 1 << 30 pixels is passed, far
    // wider than a window can be.
    if (StyleOf(hwnd) & ES_AUTOHSCROLL) s.text.scrollToCaret(FieldWidth(hwnd), MeasureOf(s));
    else s.text.scrollToCaret(1 << 30, MeasureOf(s));
    s.caretOn = s.focused;
    Redraw(hwnd);
}

// The state is complete before the parent hears of it, so a parent that reads the text during
// EN_UPDATE gets the new one. If it destroys the window there, EN_CHANGE is not sent.
void TextChanged(HWND hwnd, EditState& s) {
    s.modified = true;
    Refresh(hwnd, s);
    NotifyParent(hwnd, EN_UPDATE);
    if (IsWindow(hwnd)) NotifyParent(hwnd, EN_CHANGE);
}

void RefuseInput(HWND hwnd) {
    MessageBeep(0);
    NotifyParent(hwnd, EN_MAXTEXT);
}

// Puts `typed` in place of the selection, as much of it as the limit and, without automatic
// scrolling, the width of the field allow. The case styles apply. Returns false when some was
// refused.
bool Insert(HWND hwnd, EditState& s, std::string typed) {
    const DWORD style = StyleOf(hwnd);
    // The case is changed before measuring, because upper and lower case letters can differ in
    // width. `typed` is a copy, so the caller's text is not touched.
    if (style & ES_UPPERCASE) AnsiUpperBuff(typed.data(), static_cast<UINT>(typed.size()));
    if (style & ES_LOWERCASE) AnsiLowerBuff(typed.data(), static_cast<UINT>(typed.size()));
    size_t fits = std::min(typed.size(), s.text.room());
    if (!(style & ES_AUTOHSCROLL)) {
        const EditText::Measure measure = MeasureOf(s);
        const int width = FieldWidth(hwnd);
        // Drops characters from the end until the whole resulting text, not just the new piece, is
        // narrower than the field. With characters 8 wide, a field of 60 and 5 characters present,
        // pasting 4 gives 72, then 64, then 56, so 2 are kept. The comparison is strict, which
        // leaves at least one pixel after the text.
        while (fits > 0) {
            std::string candidate = s.text.textWith(std::string_view(typed).substr(0, fits));
            // A password field shows its mask character, so the mask's width decides what fits.
            if (s.text.passwordChar()) candidate.assign(candidate.size(), s.text.passwordChar());
            if (measure(candidate) < width) break;
            --fits;
        }
    }
    // With a selection there is something to change even when no new character fits: the selection
    // is replaced by nothing.
    const bool changes = fits > 0 || s.text.hasSelection();
    if (changes) {
        s.text.replaceSelection(std::string_view(typed).substr(0, fits));
        TextChanged(hwnd, s);
    }
    // The notifications in TextChanged may have ended the window, in which case there is nobody
    // left to warn.
    if (fits < typed.size() && IsWindow(hwnd)) RefuseInput(hwnd);
    return fits == typed.size();
}

void Copy(const EditState& s) {
    // A password field never gives its text away.
    if (s.text.passwordChar() || !s.text.hasSelection()) return;
    SetClipboardText(s.text.selectedText());
}

void Cut(HWND hwnd, EditState& s) {
    // Copy does not report whether it copied, so its conditions are tested here too. Otherwise a
    // password field would lose its selection with nothing put on the clipboard.
    if (s.text.passwordChar() || !s.text.hasSelection()) return;
    Copy(s);
    s.text.replaceSelection({});
    TextChanged(hwnd, s);
}

// Works in a password field too, unlike Cut, because the deleted text goes nowhere.
void Clear(HWND hwnd, EditState& s) {
    if (!s.text.hasSelection()) return;
    s.text.replaceSelection({});
    TextChanged(hwnd, s);
}

// Pastes the clipboard's text up to its first line break: a single line takes one line.
void Paste(HWND hwnd, EditState& s) {
    const std::optional<std::string> clip = ClipboardText();
    if (!clip) return;
    // Without a line break find_first_of returns npos and substr takes everything; "one\r\ntwo"
    // gives "one".
    std::string line = clip->substr(0, clip->find_first_of("\r\n"));
    // Text that begins with a line break gives an empty line. That still replaces a selection, but
    // without one there is nothing to do.
    if (line.empty() && !s.text.hasSelection()) return;
    Insert(hwnd, s, std::move(line));
}

void Move(HWND hwnd, EditState& s, size_t position, bool extend) {
    s.text.moveCaret(position, extend);
    Refresh(hwnd, s);
}

// The editing keys; false for a key the edit field leaves to the system (Ctrl+Esc, F keys).
bool KeyDown(HWND hwnd, EditState& s, WPARAM key) {
    // GetKeyState sets the top bit while a key is down, which makes the result negative.
    const bool shift = GetKeyState(VK_SHIFT) < 0;
    const bool control = GetKeyState(VK_CONTROL) < 0;
    EditText& t = s.text;
    switch (key) {
    case VK_LEFT:
        // A plain arrow key with a selection goes to that side of it and not one character on:
        // with 2 to 5 selected, Left goes to 2 and Right to 5.
        if (control) Move(hwnd, s, t.previousWordStart(), shift);
        else if (!shift && t.hasSelection()) Move(hwnd, s, t.selectionStart(), false);
        else Move(hwnd, s, t.caret() > 0 ? t.caret() - 1 : 0, shift);
        break;
    case VK_RIGHT:
        if (control) Move(hwnd, s, t.nextWordStart(), shift);
        else if (!shift && t.hasSelection()) Move(hwnd, s, t.selectionEnd(), false);
        else Move(hwnd, s, t.caret() + 1, shift);
        break;
    case VK_HOME: Move(hwnd, s, 0, shift); break;
    case VK_END: Move(hwnd, s, t.text().size(), shift); break;
    case VK_DELETE:
        // The parent is notified only when deleteForward reports that it removed something.
        if (shift) Cut(hwnd, s);
        else if (t.deleteForward()) TextChanged(hwnd, s);
        break;
    case VK_INSERT:
        // Insert without Ctrl or Shift does nothing, yet it counts as handled and does not reach
        // DefWindowProc.
        if (control) Copy(s);
        else if (shift) Paste(hwnd, s);
        break;
    default: return false;
    }
    return true;
}

void Char(HWND hwnd, EditState& s, char c) {
    switch (static_cast<unsigned char>(c)) {
    case '\b':
        if (s.text.backspace()) TextChanged(hwnd, s);
        return;
    case 0x03:  // Ctrl+C
        Copy(s);
        return;
    case 0x16:  // Ctrl+V
        Paste(hwnd, s);
        return;
    case 0x18:  // Ctrl+X
        Cut(hwnd, s);
        return;
    default: break;
    }
    // The cast matters for accented letters: 0xE9 is 233 as unsigned, but as a signed char it
    // would be -23 and be dropped with the control codes. Tab, Enter and Escape end here.
    if (static_cast<unsigned char>(c) < 0x20) return;
    Insert(hwnd, s, std::string(1, c));
}

// ---- Mouse ---------------------------------------------------------------------------------

size_t PositionAtX(HWND hwnd, EditState& s, int x) {
    // Turns an x in the client area into a character position. A point beside the field gives the
    // position one character beyond the visible text, so each mouse move out there during a drag
    // scrolls a little further through Move and Refresh. With 4 as the first visible character, an
    // x of -10 gives 3.
    const int field = FieldWidth(hwnd);
    const EditText::Measure measure = MeasureOf(s);
    if (x < kEditMargin && s.text.firstVisible() > 0) return s.text.firstVisible() - 1;
    if (x >= kEditMargin + field) {
        const size_t last = s.text.positionAt(field, measure);
        return std::min(last + 1, s.text.text().size());
    }
    return s.text.positionAt(x - kEditMargin, measure);
}

void SelectWordAt(HWND hwnd, EditState& s, size_t position) {
    const std::string& text = s.text.text();
    size_t start = std::min(position, text.size());
    size_t end = start;
    // Only blanks and tabs separate words, so punctuation belongs to the word it touches. In "one
    // two", position 5 selects 4 to 7. Position 3, the blank, selects the word before it, 0 to 3.
    auto isWord = [](char c) { return c != ' ' && c != '\t'; };
    while (start > 0 && isWord(text[start - 1])) --start;
    while (end < text.size() && isWord(text[end])) ++end;
    s.text.select(start, end);
    Refresh(hwnd, s);
}

// ---- Text out ------------------------------------------------------------------------------

// Copies the text into a caller's buffer of `size` bytes; returns the characters copied.
LRESULT CopyText(const EditState& s, WPARAM size, LPARAM lParam) {
    char* buffer = static_cast<char*>(FarPointer(static_cast<DWORD>(lParam)));
    // `size` includes the terminator, so zero must be turned away before the subtraction below. A
    // size of 4 with "hello" copies "hel" and returns 3.
    if (!buffer || size == 0) return 0;
    const size_t count = std::min<size_t>(s.text.text().size(), size - 1u);
    std::memcpy(buffer, s.text.text().data(), count);
    buffer[count] = '\0';
    return static_cast<LRESULT>(count);
}

// ---- Message handlers: one per message EditProc answers itself ----------------------------

LRESULT OnCreate(HWND hwnd, EditState& s) {
    s.text.setText(TextGivenAtCreation(hwnd));
    // Painting, scrolling and hit testing all sum the widths measured here, so they have to be
    // filled in before the first of these.
    MeasureFont(hwnd, s);
    return 0;
}

// The text is overwritten before the state goes, so a password typed into the field does not
// linger in freed memory.
LRESULT OnNcDestroy(HWND hwnd, EditState& s, WPARAM wParam, LPARAM lParam) {
    s.text.setText(std::string(s.text.text().size(), '\0'));
    // `s` can still be used after this call, as EditProc's own pointer keeps the state alive until
    // the message is done.
    DropState(hwnd);
    return DefWindowProc(hwnd, WM_NCDESTROY, wParam, lParam);
}

LRESULT OnPaint(HWND hwnd, EditState& s) {
    PaintScope paint(hwnd);
    PaintEdit(hwnd, paint.dc(), s);
    return 0;
}

LRESULT OnSize(HWND hwnd, EditState& s) {
    // A new width can leave the caret outside the visible part, so the scroll position is worked
    // out again.
    Refresh(hwnd, s);
    return 0;
}

LRESULT OnSetFont(HWND hwnd, EditState& s, WPARAM wParam, LPARAM lParam) {
    s.font = static_cast<HFONT>(wParam);
    // The widths are measured again even when the sender asks for no redraw; otherwise clicks and
    // scrolling would go by the old font.
    MeasureFont(hwnd, s);
    if (LOWORD(lParam)) Refresh(hwnd, s);
    return 0;
}

LRESULT OnEnable(HWND hwnd) {
    Redraw(hwnd);
    return 0;
}

// Text set from outside is not a change by the user: the modified flag is cleared.
LRESULT OnSetText(HWND hwnd, EditState& s, LPARAM lParam) {
    // A null pointer sets an empty text. This path does not use Insert, so the case styles and the
    // cut to the field's width are not applied.
    const char* text = static_cast<const char*>(FarPointer(static_cast<DWORD>(lParam)));
    s.text.setText(text ? text : "");
    s.modified = false;
    Refresh(hwnd, s);
    NotifyParent(hwnd, EN_UPDATE);
    if (IsWindow(hwnd)) NotifyParent(hwnd, EN_CHANGE);
    return TRUE;
}

LRESULT OnSetFocus(HWND hwnd, EditState& s) {
    s.focused = true;
    s.caretOn = true;
    SetTimer(hwnd, kCaretTimerId, kCaretBlinkMs, nullptr);
    Redraw(hwnd);
    NotifyParent(hwnd, EN_SETFOCUS);
    return 0;
}

LRESULT OnKillFocus(HWND hwnd, EditState& s) {
    s.focused = false;
    s.caretOn = false;
    KillTimer(hwnd, kCaretTimerId);
    // Losing the focus during a drag ends the drag; without the release the mouse would stay
    // captured by a field that no longer has the focus.
    if (s.dragging) {
        s.dragging = false;
        ReleaseCapture();
    }
    Redraw(hwnd);
    NotifyParent(hwnd, EN_KILLFOCUS);
    return 0;
}

// The caret blinks while the field has the focus.
LRESULT OnTimer(HWND hwnd, EditState& s, WPARAM id) {
    // A WM_TIMER already under way can still arrive after KillTimer, so the focus is checked as
    // well as the id.
    if (id == kCaretTimerId && s.focused) {
        s.caretOn = !s.caretOn;
        Redraw(hwnd);
    }
    return 0;
}

LRESULT OnKeyDown(HWND hwnd, EditState& s, WPARAM wParam, LPARAM lParam) {
    if (KeyDown(hwnd, s, wParam)) return 0;
    return DefWindowProc(hwnd, WM_KEYDOWN, wParam, lParam);
}

LRESULT OnChar(HWND hwnd, EditState& s, WPARAM wParam) {
    Char(hwnd, s, static_cast<char>(wParam));
    return 0;
}

// A click places the caret (Shift extends the selection) and starts a drag selection.
LRESULT OnLButtonDown(HWND hwnd, EditState& s, WPARAM wParam, LPARAM lParam) {
    // Moving the focus runs the handlers of this window and of the one losing it. Either may lead
    // to this window being destroyed, so it is checked before going on.
    if (GetFocus() != hwnd) SetFocus(hwnd);
    if (!IsWindow(hwnd)) return 0;
    const bool shift = (wParam & 0x0004) != 0;  // MK_SHIFT
    // The coordinate is signed: a low word of 0xFFF6 means -10, not 65526. This matters most while
    // dragging, when the pointer may be left of the window.
    Move(hwnd, s, PositionAtX(hwnd, s, static_cast<int16_t>(LOWORD(lParam))), shift);
    s.dragging = true;
    // Capture keeps mouse moves and the button release coming here when the pointer leaves the
    // window.
    SetCapture(hwnd);
    return 0;
}

LRESULT OnMouseMove(HWND hwnd, EditState& s, LPARAM lParam) {
    if (s.dragging) Move(hwnd, s, PositionAtX(hwnd, s, static_cast<int16_t>(LOWORD(lParam))), true);
    return 0;
}

LRESULT OnLButtonUp(EditState& s) {
    if (s.dragging) {
        s.dragging = false;
        ReleaseCapture();
    }
    return 0;
}

LRESULT OnLButtonDblClk(HWND hwnd, EditState& s, LPARAM lParam) {
    // The second press of a double click arrives as this message and not as WM_LBUTTONDOWN, so no
    // drag begins and the word stays selected when the button is released.
    SelectWordAt(hwnd, s, PositionAtX(hwnd, s, static_cast<int16_t>(LOWORD(lParam))));
    return 0;
}

// EM_SETSEL(0, MAKELONG(start, end)): a start of -1 removes the selection, an end of -1 or
// past the text selects to its end.
LRESULT OnSetSel(HWND hwnd, EditState& s, LPARAM lParam) {
    const int start = static_cast<int16_t>(LOWORD(lParam));
    int end = static_cast<int16_t>(HIWORD(lParam));
    const size_t length = s.text.text().size();
    if (start < 0) {
        // An empty selection at the caret removes the highlight and leaves the caret where it is.
        s.text.select(s.text.caret(), s.text.caret());
    } else {
        // For "hello", both (0, -1) and (0, 99) select 0 to 5. The sign is tested first because a
        // negative value cast to size_t would be huge.
        if (end < 0 || static_cast<size_t>(end) > length) end = static_cast<int>(length);
        s.text.select(static_cast<size_t>(start), static_cast<size_t>(end));
    }
    Refresh(hwnd, s);
    return TRUE;
}

LRESULT OnLimitText(EditState& s, WPARAM limit) {
    s.text.setLimit(limit);
    return 0;
}

LRESULT OnSetPasswordChar(HWND hwnd, EditState& s, WPARAM wParam) {
    s.text.setPasswordChar(static_cast<char>(wParam));
    Refresh(hwnd, s);
    return 0;
}

LRESULT OnSetModify(EditState& s, WPARAM wParam) {
    s.modified = wParam != 0;
    return 0;
}

LRESULT OnReplaceSel(HWND hwnd, EditState& s, LPARAM lParam) {
    const char* text = static_cast<const char*>(FarPointer(static_cast<DWORD>(lParam)));
    // Goes the same way as typing, so the limit, the case styles and the modified flag apply. A
    // null pointer or empty text deletes the selection.
    Insert(hwnd, s, text ? text : "");
    return 0;
}

LRESULT OnCut(HWND hwnd, EditState& s) {
    Cut(hwnd, s);
    return 0;
}

LRESULT OnCopy(const EditState& s) {
    Copy(s);
    return 0;
}

LRESULT OnPaste(HWND hwnd, EditState& s) {
    Paste(hwnd, s);
    return 0;
}

LRESULT OnClear(HWND hwnd, EditState& s) {
    Clear(hwnd, s);
    return 0;
}

}  // namespace

LRESULT EditProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    std::shared_ptr<EditState> s = StateOf<EditState>(hwnd, EditProc);
    // The first message to arrive creates the state, whichever it is. WM_NCDESTROY is left out,
    // since state made then would belong to a window that is already going away.
    if (!s && message != WM_NCDESTROY) {
        s = CreateState<EditState>(hwnd);
        // The mask is set before any text is stored, so the field's text is never shown in the
        // clear at the start.
        if (s && (StyleOf(hwnd) & ES_PASSWORD)) s->text.setPasswordChar('*');
    }
    if (!s) return DefWindowProc(hwnd, message, wParam, lParam);

    switch (message) {
    case WM_CREATE: return OnCreate(hwnd, *s);
    case WM_NCDESTROY: return OnNcDestroy(hwnd, *s, wParam, lParam);
    // Reports the background as erased; PaintEdit fills it together with the text, which avoids
    // flicker.
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: return OnPaint(hwnd, *s);
    case WM_SIZE: return OnSize(hwnd, *s);
    case WM_SETFONT: return OnSetFont(hwnd, *s, wParam, lParam);
    case WM_GETFONT: return s->font;
    case WM_ENABLE: return OnEnable(hwnd);
    // Tells the dialog manager to leave characters and arrow keys to the field, and that its text
    // can be selected with EM_SETSEL. Tab is not claimed, so it still moves between controls.
    case WM_GETDLGCODE: return DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;

    case WM_SETTEXT: return OnSetText(hwnd, *s, lParam);
    case WM_GETTEXT: return CopyText(*s, wParam, lParam);
    case WM_GETTEXTLENGTH: return static_cast<LRESULT>(s->text.text().size());

    case WM_SETFOCUS: return OnSetFocus(hwnd, *s);
    case WM_KILLFOCUS: return OnKillFocus(hwnd, *s);
    case WM_TIMER: return OnTimer(hwnd, *s, wParam);

    case WM_KEYDOWN: return OnKeyDown(hwnd, *s, wParam, lParam);
    case WM_CHAR: return OnChar(hwnd, *s, wParam);

    case WM_LBUTTONDOWN: return OnLButtonDown(hwnd, *s, wParam, lParam);
    case WM_MOUSEMOVE: return OnMouseMove(hwnd, *s, lParam);
    case WM_LBUTTONUP: return OnLButtonUp(*s);
    case WM_LBUTTONDBLCLK: return OnLButtonDblClk(hwnd, *s, lParam);

    // The start goes in the low word and the end in the high word, the same layout EM_SETSEL takes
    // in lParam.
    case EM_GETSEL: return MAKELONG(s->text.selectionStart(), s->text.selectionEnd());
    case EM_SETSEL: return OnSetSel(hwnd, *s, lParam);
    case EM_LIMITTEXT: return OnLimitText(*s, wParam);
    case EM_SETPASSWORDCHAR: return OnSetPasswordChar(hwnd, *s, wParam);
    case EM_GETMODIFY: return s->modified;
    case EM_SETMODIFY: return OnSetModify(*s, wParam);
    case EM_REPLACESEL: return OnReplaceSel(hwnd, *s, lParam);

    case WM_CUT: return OnCut(hwnd, *s);
    case WM_COPY: return OnCopy(*s);
    case WM_PASTE: return OnPaste(hwnd, *s);
    case WM_CLEAR: return OnClear(hwnd, *s);
    default: return DefWindowProc(hwnd, message, wParam, lParam);
    }
}

}  // namespace dw::controls

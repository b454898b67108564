// The text of a single-line edit control: characters, caret and selection, the text limit,
// the password mask and the horizontal scroll offset. No window and no drawing: the edit
// control keeps one per window and asks it what to show and where the caret is.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace dw::controls {

class EditText {
public:
    // The limit a new edit control has until EM_LIMITTEXT changes it.
    static constexpr size_t kDefaultLimit = 30000;
    // Measures the pixel width of a run of shown characters.
    using Measure = std::function<int(std::string_view)>;

    const std::string& text() const { return text_; }
    // Replaces the whole text (the limit does not apply, as with WM_SETTEXT); caret to the
    // start, nothing selected, scrolled back to the start.
    void setText(std::string_view text);

    size_t limit() const { return limit_; }
    // 0 sets the largest limit there is.
    void setLimit(size_t limit);

    // The password character shown in place of every character, 0 for the text itself.
    char passwordChar() const { return passwordChar_; }
    void setPasswordChar(char c) { passwordChar_ = c; }
    // What the control shows: the text, or as many password characters.
    std::string shown() const;

    size_t caret() const { return caret_; }
    size_t anchor() const { return anchor_; }
    size_t selectionStart() const { return caret_ < anchor_ ? caret_ : anchor_; }
    size_t selectionEnd() const { return caret_ < anchor_ ? anchor_ : caret_; }
    bool hasSelection() const { return caret_ != anchor_; }
    std::string selectedText() const;
    // Selects from `anchor` to `caret` (each cut to the text); the caret ends at `caret`.
    void select(size_t anchor, size_t caret);
    // Moves the caret; with `extend` the anchor stays, so the selection grows or shrinks.
    void moveCaret(size_t position, bool extend);
    // The start of the word before / after the caret, for Ctrl+Left and Ctrl+Right.
    size_t previousWordStart() const;
    size_t nextWordStart() const;

    // Replaces the selection with `typed`, cut to what the limit leaves room for. Returns the
    // number of characters taken; fewer than typed.size() means the limit was reached.
    size_t replaceSelection(std::string_view typed);
    // Room left for inserting in place of the selection.
    size_t room() const;
    // The text as it would be with the selection replaced by `typed` (no limit applied).
    std::string textWith(std::string_view typed) const;
    // Backspace and Delete: remove the selection, or one character before / after the caret.
    // False when there was nothing to remove.
    bool backspace();
    bool deleteForward();

    // Horizontal scrolling: the index of the first shown character.
    size_t firstVisible() const { return firstVisible_; }
    // Scrolls so that the caret is inside a field `width` pixels wide: when it has left the
    // field on the right, by a third of the field further than needed, as Windows does;
    // on the left, back by a third of the field. Once the whole text fits, it is shown from
    // its start.
    void scrollToCaret(int width, const Measure& measure);
    // The x of the caret relative to the left of the field.
    int caretX(const Measure& measure) const;
    // The character position nearest to x (relative to the left of the field).
    size_t positionAt(int x, const Measure& measure) const;

private:
    void clampPositions();
    std::string_view shownRange(size_t from, size_t to, const std::string& shown) const;

    std::string text_;
    size_t limit_ = kDefaultLimit;
    char passwordChar_ = 0;
    size_t caret_ = 0;
    size_t anchor_ = 0;
    size_t firstVisible_ = 0;
};

}  // namespace dw::controls

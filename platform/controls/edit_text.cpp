/*
 * Edits one line of text as a string with three indexes into it: caret, anchor and first shown
 * character. The selection is whatever lies between anchor and caret, so putting both on one index
 * clears it. Pixel work goes through the caller's measuring function and runs on shown(), which is
 * as long as the text, so the same indexes hold for masked text. Edits leave the scroll offset
 * alone; scrollToCaret has to follow them before caretX is asked for the new place.
 */
#include "platform/controls/edit_text.h"

#include <algorithm>

namespace dw::controls {
namespace {

bool IsWordChar(char c) { return c != ' ' && c != '\t'; }

}  // namespace

void EditText::setText(std::string_view text) {
    text_.assign(text);
    caret_ = anchor_ = 0;
    firstVisible_ = 0;
}

void EditText::setLimit(size_t limit) { limit_ = limit == 0 ? static_cast<size_t>(0xFFFF) : limit; }

std::string EditText::shown() const {
    if (passwordChar_ == 0) return text_;
    return std::string(text_.size(), passwordChar_);
}

std::string EditText::selectedText() const { return text_.substr(selectionStart(), selectionEnd() - selectionStart()); }

void EditText::select(size_t anchor, size_t caret) {
    anchor_ = std::min(anchor, text_.size());
    caret_ = std::min(caret, text_.size());
}

void EditText::moveCaret(size_t position, bool extend) {
    caret_ = std::min(position, text_.size());
    if (!extend) anchor_ = caret_;
}

size_t EditText::previousWordStart() const {
    // Blanks are skipped first, then the word: in "ab cd  " a caret at 7 passes two blanks to 5
    // and stops at 3.
    size_t p = caret_;
    while (p > 0 && !IsWordChar(text_[p - 1])) --p;
    while (p > 0 && IsWordChar(text_[p - 1])) --p;
    return p;
}

size_t EditText::nextWordStart() const {
    size_t p = caret_;
    while (p < text_.size() && IsWordChar(text_[p])) ++p;
    while (p < text_.size() && !IsWordChar(text_[p])) ++p;
    return p;
}

size_t EditText::room() const {
    const size_t kept = text_.size() - (selectionEnd() - selectionStart());
    // setText may have stored more than the limit, and the unsigned difference would then wrap.
    // With limit 10 and 12 characters, 3 of them selected, 9 are kept and 1 more fits.
    return kept >= limit_ ? 0 : limit_ - kept;
}

std::string EditText::textWith(std::string_view typed) const {
    std::string result = text_.substr(0, selectionStart());
    result.append(typed);
    result.append(text_, selectionEnd());
    return result;
}

size_t EditText::replaceSelection(std::string_view typed) {
    const size_t taken = std::min(typed.size(), room());
    const size_t start = selectionStart();
    // textWith builds a new string before text_ is assigned, so `typed` may point into text_
    // itself.
    text_ = textWith(typed.substr(0, taken));
    caret_ = anchor_ = start + taken;
    return taken;
}

bool EditText::backspace() {
    if (hasSelection()) {
        replaceSelection({});
        return true;
    }
    if (caret_ == 0) return false;
    text_.erase(caret_ - 1, 1);
    caret_ = anchor_ = caret_ - 1;
    return true;
}

bool EditText::deleteForward() {
    if (hasSelection()) {
        replaceSelection({});
        return true;
    }
    if (caret_ >= text_.size()) return false;
    text_.erase(caret_, 1);
    return true;
}

void EditText::clampPositions() {
    caret_ = std::min(caret_, text_.size());
    anchor_ = std::min(anchor_, text_.size());
    firstVisible_ = std::min(firstVisible_, text_.size());
}

std::string_view EditText::shownRange(size_t from, size_t to, const std::string& shown) const {
    return std::string_view(shown).substr(from, to - from);
}

void EditText::scrollToCaret(int width, const Measure& measure) {
    // An edit may have left firstVisible_ past the end of a shortened text, and substr throws for
    // such a start.
    clampPositions();
    const std::string all = shown();
    const int third = std::max(1, width / 3);
    if (caret_ < firstVisible_) {
        size_t first = caret_;
        while (first > 0 && measure(shownRange(first, caret_, all)) < third) --first;
        firstVisible_ = first;
    } else if (measure(shownRange(firstVisible_, caret_, all)) >= width) {
        // With width 90, a caret at 90 or beyond is brought back to 60 or less.
        const int target = std::max(0, width - third);
        size_t first = firstVisible_;
        while (first < caret_ && measure(shownRange(first, caret_, all)) > target) ++first;
        firstVisible_ = first;
    }
    if (firstVisible_ > 0 && measure(all) < width) firstVisible_ = 0;
}

int EditText::caretX(const Measure& measure) const {
    const std::string all = shown();
    const size_t caret = std::min(caret_, all.size());
    if (caret <= firstVisible_) return 0;
    return measure(shownRange(firstVisible_, caret, all));
}

size_t EditText::positionAt(int x, const Measure& measure) const {
    const std::string all = shown();
    size_t best = std::min(firstVisible_, all.size());
    if (x <= 0) return best;
    int previous = 0;
    for (size_t p = best + 1; p <= all.size(); ++p) {
        const int w = measure(shownRange(firstVisible_, p, all));
        // Each character is split at its middle: for one spanning 10 to 20, x = 14 gives 8 < 10
        // and the position before it, x = 15 the one after.
        if (w >= x) return (x - previous) * 2 < (w - previous) ? p - 1 : p;
        previous = w;
    }
    return all.size();
}

}  // namespace dw::controls

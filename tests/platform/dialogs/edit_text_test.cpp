// The text model of the edit control: limit, selection, editing keys and scrolling.
#include <gtest/gtest.h>

#include "platform/controls/edit_text.h"

namespace {

using dw::controls::EditText;

// Every character 5 pixels wide, 'W' 10.
int Measure(std::string_view run) {
    int width = 0;
    for (char c : run) width += c == 'W' ? 10 : 5;
    return width;
}

TEST(EditText, LimitTakesWhatFitsAndCountsTheSelectionAsFreed) {
    // Traced: "abc" leaves room for two, so "defg" gives "de". Selecting "bc" frees two places,
    // "XY" goes in at 1, and the caret ends behind it at 3.
    EditText t;
    EXPECT_EQ(t.limit(), 30000u);
    t.setLimit(5);
    EXPECT_EQ(t.replaceSelection("abc"), 3u);
    EXPECT_EQ(t.replaceSelection("defg"), 2u) << "only two more fit";
    EXPECT_EQ(t.text(), "abcde");
    EXPECT_EQ(t.replaceSelection("x"), 0u);
    t.select(1, 3);  // "bc" goes, so two fit again
    EXPECT_EQ(t.room(), 2u);
    EXPECT_EQ(t.replaceSelection("XYZ"), 2u);
    EXPECT_EQ(t.text(), "aXYde");
    EXPECT_EQ(t.caret(), 3u);
    t.setText("a much longer text than the limit");
    EXPECT_EQ(t.text().size(), 33u) << "setting the text ignores the limit";
    EXPECT_EQ(t.caret(), 0u);
}

TEST(EditText, EditingKeysAndSelection) {
    EditText t;
    t.replaceSelection("hello world");
    EXPECT_TRUE(t.backspace());
    EXPECT_EQ(t.text(), "hello worl");
    t.moveCaret(0, false);
    EXPECT_FALSE(t.backspace());
    EXPECT_TRUE(t.deleteForward());
    EXPECT_EQ(t.text(), "ello worl");
    t.moveCaret(t.text().size(), false);
    EXPECT_FALSE(t.deleteForward());
    // This sets the anchor at 4. Extending to 9 selects " worl"; extending to 2 keeps the anchor
    // and turns the selection round to cover 2 to 4, "lo". Backspace removes the selection, not
    // one more character.
    t.moveCaret(4, false);
    t.moveCaret(9, true);  // Shift+End
    EXPECT_EQ(t.selectedText(), " worl");
    EXPECT_EQ(t.selectionStart(), 4u);
    t.moveCaret(2, true);  // back past the anchor
    EXPECT_EQ(t.selectedText(), "lo");
    EXPECT_TRUE(t.backspace());
    EXPECT_EQ(t.text(), "el worl");
    // The caret stands at 2, before the space, so the next word starts behind it at 3.
    EXPECT_EQ(t.nextWordStart(), 3u);
    t.moveCaret(7, false);
    EXPECT_EQ(t.previousWordStart(), 3u);
    t.select(0, 100);
    EXPECT_EQ(t.selectionEnd(), 7u) << "positions are cut to the text";
}

TEST(EditText, PasswordShowsOneMaskPerCharacter) {
    EditText t;
    t.setPasswordChar('*');
    // The mask changes only what is shown; the stored text stays readable through text().
    t.replaceSelection("secret");
    EXPECT_EQ(t.shown(), "******");
    EXPECT_EQ(t.text(), "secret");
}

TEST(EditText, ScrollsByAThirdToKeepTheCaretInTheField) {
    EditText t;
    t.replaceSelection(std::string(20, 'a'));  // 100 pixels in a field of 60
    t.scrollToCaret(60, Measure);
    const size_t first = t.firstVisible();
    EXPECT_GT(first, 0u);
    // caretX counts from the first visible character, so it falls as characters are scrolled out
    // on the left.
    EXPECT_LT(t.caretX(Measure), 60);
    EXPECT_LE(t.caretX(Measure), 60 - 20) << "a third of the field is left ahead";
    t.moveCaret(0, false);  // Home
    t.scrollToCaret(60, Measure);
    EXPECT_EQ(t.firstVisible(), 0u);
    EXPECT_EQ(t.caretX(Measure), 0);
    t.moveCaret(20, false);  // End again, then shorten the text
    t.scrollToCaret(60, Measure);
    // Four characters remain, 20 pixels in a field of 60, so nothing needs to stay hidden.
    t.select(4, 20);
    t.backspace();
    t.scrollToCaret(60, Measure);
    EXPECT_EQ(t.firstVisible(), 0u) << "no blank room while characters are hidden";
}

TEST(EditText, PositionAtPicksTheNearestGap) {
    EditText t;
    // The gaps lie at 0, 5, 15 and 20 pixels, and the nearest wins: 2 is below the midpoint 2.5
    // and 3 above it, while 9 and 11 lie either side of 10. Points past the end give the last
    // position.
    t.replaceSelection("aWa");
    EXPECT_EQ(t.positionAt(2, Measure), 0u);
    EXPECT_EQ(t.positionAt(3, Measure), 1u);
    EXPECT_EQ(t.positionAt(9, Measure), 1u);
    EXPECT_EQ(t.positionAt(11, Measure), 2u);
    EXPECT_EQ(t.positionAt(100, Measure), 3u);
}

}  // namespace

/*
 * Tests text in three stages: how a requested font height becomes metrics, where DrawText puts its
 * pixels, and how text is split into lines. Where the face decides a size, the expected value
 * comes from the same DC's metrics and extents rather than from a fixed number. Drawing is judged
 * by reading pixels back, often with inkBounds, which finds what differs from the white paper. The
 * layout tests draw nothing and use a fixed character width, so their break points can be worked
 * out by hand.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/gdi/fonts.h"
#include "platform/gdi/text_layout.h"
#include "gdi_test_support.h"
#include "win16.h"

namespace {

using gditest::ColorDc;

constexpr COLORREF kPaper = RGB(255, 255, 255);
constexpr COLORREF kCell = RGB(0, 255, 0);

// The caller owns the returned font, unless it is given to a TextCanvas, which deletes it. The
// sign of `height` is passed on and keeps its LOGFONT meaning.
HFONT SansFont(int height, int weight = FW_NORMAL) {
    LOGFONT lf{};
    lf.lfHeight = static_cast<int16_t>(height);
    lf.lfWeight = static_cast<int16_t>(weight);
    lf.lfPitchAndFamily = VARIABLE_PITCH | FF_SWISS;
    std::strcpy(lf.lfFaceName, "MS Sans Serif");
    return CreateFontIndirect(&lf);
}

// A canvas with a font selected; the font is deleted at the end.
class TextCanvas : public ColorDc {
public:
    // The base class is built first, so dc() can be used here. The canvas owns `font` from now on
    // and the caller must not delete it.
    TextCanvas(int width, int height, HFONT font) : ColorDc(width, height, kPaper), font_(font) {
        old_ = SelectObject(dc(), font);
    }
    // Runs before ColorDc's destructor, while the DC still exists; the font has to be selected out
    // before DeleteObject accepts it.
    ~TextCanvas() {
        SelectObject(dc(), old_);
        DeleteObject(font_);
    }
    TEXTMETRIC metrics() const {
        TEXTMETRIC tm{};
        GetTextMetrics(dc(), &tm);
        return tm;
    }
    // GetTextExtent packs the width in the low word and the height in the high word; a count of -1
    // means the text ends at its null.
    int extent(const char* text) const { return LOWORD(GetTextExtent(dc(), text, -1)); }

private:
    HFONT font_;
    // The font to put back; ColorDc's private member of the same name holds the former bitmap.
    HGDIOBJ old_;
};

TEST(Fonts, HeightFollowsTheWindowsRules) {
    // Negative: the character height; positive: the cell height.
    const struct {
        int lfHeight;
        // Zero marks a case that states the character height instead.
        int cell;
        int character;
    } cases[] = {{-11, 0, 11}, {-16, 0, 16}, {12, 12, 0}, {16, 16, 0}, {20, 20, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lfHeight);
        TextCanvas t(10, 10, SansFont(c.lfHeight));
        const TEXTMETRIC tm = t.metrics();
        EXPECT_EQ(tm.tmHeight, tm.tmAscent + tm.tmDescent);
        if (c.cell) {
            EXPECT_EQ(tm.tmHeight, c.cell);
        } else {
            // The character height is the cell less its internal leading, so -11 gives a cell of
            // 11 plus whatever leading the face has.
            EXPECT_EQ(tm.tmHeight - tm.tmInternalLeading, c.character);
        }
        EXPECT_GT(tm.tmAveCharWidth, 0);
        EXPECT_GE(tm.tmMaxCharWidth, tm.tmAveCharWidth);
        EXPECT_EQ(HIWORD(GetTextExtent(t.dc(), "x", 1)), tm.tmHeight);
    }
}

TEST(Fonts, TheSystemFontIsBoldWithASixteenPixelCell) {
    // A plain ColorDc, because TextCanvas would replace the default font being tested.
    ColorDc c(4, 4);
    TEXTMETRIC tm{};
    ASSERT_TRUE(GetTextMetrics(c.dc(), &tm));  // a new DC holds the system font
    EXPECT_EQ(tm.tmHeight, 16);
    EXPECT_EQ(tm.tmWeight, FW_BOLD);
    EXPECT_EQ(dw::gdi::SystemFontCellHeight(), 16);
    EXPECT_GT(dw::gdi::SystemFontAverageWidth(), 4);
    // The saver's label font from those base units: 8 * 16 / 10 = 12.
    TextCanvas label(10, 10, SansFont(8 * dw::gdi::SystemFontCellHeight() / 10));
    EXPECT_EQ(label.metrics().tmHeight, 12);
}

// Eight points at 96 dots per inch are 8 * 96 / 72 = 10.7, rounded to 11 pixels. The ranges allow
// for differences between faces.
TEST(Fonts, EightPointDialogFontMeasuresLikeADialogFont) {
    HFONT font = SansFont(-11);
    const dw::gdi::BaseUnits units = dw::gdi::DialogBaseUnits(font);
    EXPECT_GE(units.x, 5);
    EXPECT_LE(units.x, 7);
    EXPECT_GE(units.y, 12);
    EXPECT_LE(units.y, 14);
    DeleteObject(font);
}

TEST(Fonts, BoldIsWiderAndExtentsAddUp) {
    TextCanvas normal(10, 10, SansFont(-11));
    TextCanvas bold(10, 10, SansFont(-11, FW_BOLD));
    EXPECT_GT(bold.extent("Driftwhorl Setup"), normal.extent("Driftwhorl Setup"));
    // This holds only if character widths simply add up, with no kerning across the split.
    EXPECT_EQ(normal.extent("Drift"), normal.extent("Dr") + normal.extent("ift"));
    EXPECT_EQ(LOWORD(GetTextExtent(normal.dc(), "Driftwhorl", 5)), normal.extent("Drift"));
    EXPECT_EQ(normal.extent(""), 0);
}

// Opaque text fills its cell with the background colour, so the cell is easy to find.
RECT DrawCell(TextCanvas& t, const char* text, RECT box, UINT format) {
    // `box` is a copy, so the caller can still compare against its own rectangle. Background and
    // glyphs both differ from the paper, so the ink bounds are the whole cell even where the
    // letters are smaller.
    SetBkMode(t.dc(), OPAQUE);
    SetBkColor(t.dc(), kCell);
    SetTextColor(t.dc(), RGB(0, 0, 0));
    DrawText(t.dc(), text, -1, &box, format);
    return t.inkBounds(kPaper);
}

TEST(DrawText, AlignsTheLineInTheRectangle) {
    const RECT box{10, 8, 110, 40};
    const struct {
        UINT format;
        const char* name;
    } cases[] = {
        {DT_LEFT | DT_TOP | DT_SINGLELINE, "left top"},
        {DT_CENTER | DT_VCENTER | DT_SINGLELINE, "centred"},
        {DT_RIGHT | DT_BOTTOM | DT_SINGLELINE, "right bottom"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TextCanvas t(120, 50, SansFont(-11));
        const int width = t.extent("Hello");
        const int height = t.metrics().tmHeight;
        const RECT cell = DrawCell(t, "Hello", box, c.format);
        EXPECT_EQ(cell.right - cell.left, width);
        EXPECT_EQ(cell.bottom - cell.top, height);
        // DT_LEFT and DT_TOP are zero and cannot be tested as flags, so that case is the last
        // branch.
        if (c.format & DT_CENTER) {
            // An odd remainder cannot be halved: 73 spare pixels leave 36 on one side and 37 on
            // the other.
            EXPECT_NEAR(cell.left - box.left, box.right - cell.right, 1);
            EXPECT_NEAR(cell.top - box.top, box.bottom - cell.bottom, 1);
        } else if (c.format & DT_RIGHT) {
            EXPECT_EQ(cell.right, box.right);
            EXPECT_EQ(cell.bottom, box.bottom);
        } else {
            EXPECT_EQ(cell.left, box.left);
            EXPECT_EQ(cell.top, box.top);
        }
    }
}

// The box is 40 by 12 and the font's cell is 12 high, so the long label overflows in width only.
TEST(DrawText, DrawsOnlyInsideTheRectangleUnlessNoClip) {
    const RECT box{20, 10, 60, 22};
    const char* longText = "A label much longer than its rectangle";
    {
        TextCanvas t(200, 40, SansFont(12));
        SetBkMode(t.dc(), TRANSPARENT);
        RECT r = box;
        DrawText(t.dc(), longText, -1, &r, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
        const RECT ink = t.inkBounds(kPaper);
        EXPECT_GE(ink.left, box.left);
        EXPECT_GE(ink.top, box.top);
        // Right edges are exclusive, so equality with 60 means there is ink in column 59, the last
        // one inside.
        EXPECT_EQ(ink.right, box.right);  // cut at the right edge
        EXPECT_LE(ink.bottom, box.bottom);
    }
    {
        TextCanvas t(200, 40, SansFont(12));
        SetBkMode(t.dc(), TRANSPARENT);
        RECT r = box;
        DrawText(t.dc(), longText, -1, &r, DT_LEFT | DT_SINGLELINE | DT_NOCLIP);
        EXPECT_GT(t.inkBounds(kPaper).right, box.right + 50);
    }
    {
        // A rectangle reaching past the bitmap's edge (a balloon near the screen's edge).
        TextCanvas t(50, 30, SansFont(12));
        // The box starts 67 columns left of the bitmap. Only a positive height is asked for here,
        // not particular pixels.
        RECT r{-67, 3, 44, 18};
        EXPECT_GT(DrawText(t.dc(), "Hello there, everybody", -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE), 0);
    }
}

TEST(DrawText, TransparentTextLeavesTheBackgroundAndUsesTheTextColour) {
    TextCanvas t(60, 20, SansFont(-11));
    SetBkMode(t.dc(), TRANSPARENT);
    SetTextColor(t.dc(), RGB(200, 0, 0));
    RECT r{0, 0, 60, 20};
    DrawText(t.dc(), "Wm", -1, &r, DT_SINGLELINE);
    int red = 0;
    for (COLORREF p : t.pixels()) {
        ASSERT_TRUE(p == kPaper || p == RGB(200, 0, 0)) << std::hex << p;  // crisp, not blended
        // After the check above, a pixel that is not paper has the text colour, so this counts the
        // drawn pixels.
        red += p != kPaper;
    }
    EXPECT_GT(red, 10);
}

TEST(DrawText, CalcRectMeasuresWithoutDrawing) {
    TextCanvas t(200, 100, SansFont(-11));
    const int h = t.metrics().tmHeight;
    // The box starts with no height; DT_CALCRECT fits its size to the text, and the return value
    // is the height.
    RECT r{5, 5, 200, 5};
    EXPECT_EQ(DrawText(t.dc(), "&Password Protected", -1, &r, DT_CALCRECT | DT_SINGLELINE), h);
    EXPECT_EQ(r.right - r.left, t.extent("Password Protected"));  // the '&' takes no room
    EXPECT_EQ(r.bottom - r.top, h);
    RECT amp{0, 0, 200, 0};
    DrawText(t.dc(), "a&&b", -1, &amp, DT_CALCRECT | DT_SINGLELINE);
    EXPECT_EQ(amp.right, t.extent("a&b"));
    RECT lines{0, 0, 200, 0};
    // A lone line feed and a CR LF pair each end one line, giving three lines; the width is that
    // of the widest.
    EXPECT_EQ(DrawText(t.dc(), "one\ntwo\r\nthree", -1, &lines, DT_CALCRECT), 3 * h);
    EXPECT_EQ(lines.right, t.extent("three"));
    RECT counted{0, 0, 200, 0};
    DrawText(t.dc(), "abcdef", 3, &counted, DT_CALCRECT | DT_SINGLELINE);
    EXPECT_EQ(counted.right, t.extent("abc"));
    // inkBounds returns an all-zero rectangle when it finds only paper.
    EXPECT_EQ(t.inkBounds(kPaper).right, 0);  // nothing drawn
}

TEST(DrawText, PrefixUnderlinesOneCharacter) {
    TextCanvas plain(60, 20, SansFont(-11));
    TextCanvas prefixed(60, 20, SansFont(-11));
    RECT r{0, 0, 60, 20};
    SetBkMode(plain.dc(), TRANSPARENT);
    SetBkMode(prefixed.dc(), TRANSPARENT);
    DrawText(plain.dc(), "Help", -1, &r, DT_SINGLELINE);
    DrawText(prefixed.dc(), "&Help", -1, &r, DT_SINGLELINE);
    const int hWidth = plain.extent("H");
    int extra = 0;
    for (int y = 0; y < 20; ++y) {
        for (int x = 0; x < 60; ++x) {
            // Both canvases draw the same letters with the same font, so what differs is the
            // underline.
            if (plain.at(x, y) == prefixed.at(x, y)) continue;
            EXPECT_EQ(plain.at(x, y), kPaper);              // only added ink
            EXPECT_LT(x, hWidth);                           // under the H
            // The ascent counts the rows above the baseline, so row tmAscent is the first one
            // below it.
            EXPECT_GT(y, prefixed.metrics().tmAscent - 1);  // below the baseline
            ++extra;
        }
    }
    // The underline must have at least as many pixels as the letter is wide, less one.
    EXPECT_GE(extra, hWidth - 1);
    TextCanvas literal(60, 20, SansFont(-11));
    RECT calc{0, 0, 60, 0};
    // With DT_NOPREFIX the '&' is an ordinary character and takes up its own width.
    DrawText(literal.dc(), "&Help", -1, &calc, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
    EXPECT_EQ(calc.right, literal.extent("&Help"));
}

// Layout on a face without outlines: every printable character is 5 pixels wide.
class Layout : public testing::Test {
protected:
    std::shared_ptr<dw::gdi::FontFace> face = dw::gdi::FontFace::Get({"", 10, 0, false, false});
    // Keeps only the text of each line; tests of widths and underlines call LayoutText themselves.
    std::vector<std::string> lines(const char* text, UINT format, int width, int tabWidth = 0) {
        std::vector<std::string> out;
        for (const auto& l : dw::gdi::LayoutText(dw::gdi::LineMeasure(*face, tabWidth), text, format, width)) {
            out.push_back(l.text);
        }
        return out;
    }
};

TEST_F(Layout, WordBreakWrapsBetweenWords) {
    using V = std::vector<std::string>;
    // Seven characters are 7 * 5 = 35 pixels and just fit. At 34 neither "aaa bbb" nor "bbb ccc"
    // fits, so each word gets its own line.
    EXPECT_EQ(lines("aaa bbb ccc", DT_WORDBREAK, 35), (V{"aaa bbb", "ccc"}));
    EXPECT_EQ(lines("aaa bbb ccc", DT_WORDBREAK, 34), (V{"aaa", "bbb", "ccc"}));
    EXPECT_EQ(lines("aaa   bbb", DT_WORDBREAK, 20), (V{"aaa", "bbb"}));            // spaces at a break go
    // Ten letters need 50 pixels, yet the word is not split at a width of 20.
    EXPECT_EQ(lines("abcdefghij xy", DT_WORDBREAK, 20), (V{"abcdefghij", "xy"}));  // long word whole
    EXPECT_EQ(lines("Incorrect password;\n\nCheck it.", DT_WORDBREAK, 500),
              (V{"Incorrect password;", "", "Check it."}));
    // DT_SINGLELINE wins over both the line feed and the wrapping.
    EXPECT_EQ(lines("aaa bbb\nccc", DT_SINGLELINE | DT_WORDBREAK, 10).size(), 1u);
    EXPECT_EQ(lines("", 0, 10), (V{""}));
}

TEST_F(Layout, TabsGoToTheNextStop) {
    const auto laid = dw::gdi::LayoutText(dw::gdi::LineMeasure(*face, 40), "ab\tc", DT_SINGLELINE, 100);
    // "ab" ends at 10, the tab moves on to the stop at 40, and "c" adds 5.
    EXPECT_EQ(laid[0].width, 45);
    const auto prefixed = dw::gdi::LayoutText(dw::gdi::LineMeasure(*face, 0), "E&xit &&", DT_SINGLELINE, 100);
    EXPECT_EQ(prefixed[0].text, "Exit &");
    // Positions count in the text left after prefixes are removed, so the x is character 1 of
    // "Exit &". The doubled '&' becomes one plain character and gets no underline.
    EXPECT_EQ(prefixed[0].underlined, std::vector<size_t>{1});
}

}  // namespace

// Templates as the dialog manager reads them, and dialog units to pixels.
#include "dialog_fixture.h"
#include "platform/dialogs/dialog_template.h"
#include "platform/dialogs/dialog_units.h"

namespace dialogs_test {
namespace {

using dw::dialogs::BaseUnits;
using dw::dialogs::DialogUnitsToPixels;
using dw::dialogs::ParseDialogTemplate;

TEST(DialogTemplate, ReadsHeaderFontAndEveryKindOfItem) {
    // Style and font are left at the defaults of Template, which is where the 8 point MS Sans
    // Serif expected below comes from.
    Template t;
    t.x = 250;
    t.y = 175;
    t.cx = 170;
    t.cy = 96;
    t.caption = "Driftwhorl";
    // The optional ninth field of an item gives a resource number in place of its text, as for the
    // second icon.
    t.items = {
        {4, 4, 32, 32, 108, kChild | SS_ICON, "STATIC", ""},
        {4, 4, 32, 32, 0xFFFF, kChild | SS_ICON, "STATIC", "", uint16_t{100}},
        {71, 45, 80, 14, 107, kEdit | ES_PASSWORD, "EDIT", ""},
        {31, 66, 40, 14, 1, kDefButton, "BUTTON", "OK"},
        {1, 2, 104, 10, 503, kChild | SBS_HORZ, "SCROLLBAR", ""},
        {0, 0, 10, 10, 7, kChild, "MyClass", "x"},
    };
    const std::vector<unsigned char> bytes = Encode(t);
    const auto parsed = ParseDialogTemplate(bytes);
    ASSERT_TRUE(parsed.has_value());
    EXPECT_EQ(parsed->style, t.style);
    EXPECT_EQ(parsed->x, 250);
    EXPECT_EQ(parsed->cy, 96);
    EXPECT_EQ(parsed->caption, "Driftwhorl");
    EXPECT_EQ(parsed->pointSize, 8);
    EXPECT_EQ(parsed->faceName, "MS Sans Serif");
    ASSERT_EQ(parsed->items.size(), 6u);
    // The predefined classes come back under their names, although the template stores them as a
    // single byte; a class such as MyClass is stored as a string.
    EXPECT_EQ(parsed->items[0].className, "STATIC");
    // Empty text is still text, so no resource number is reported; the second item has one because
    // its title was encoded as a number.
    EXPECT_FALSE(parsed->items[0].textId.has_value());
    EXPECT_EQ(parsed->items[1].textId, uint16_t{100});
    // The id is kept as an unsigned 16-bit value and must not turn into -1.
    EXPECT_EQ(parsed->items[1].id, 0xFFFF);
    EXPECT_EQ(parsed->items[2].style, kEdit | ES_PASSWORD);
    EXPECT_EQ(parsed->items[3].text, "OK");
    EXPECT_EQ(parsed->items[4].className, "SCROLLBAR");
    EXPECT_EQ(parsed->items[5].className, "MyClass");
    EXPECT_EQ(parsed->items[5].text, "x");
}

TEST(DialogTemplate, CutShortOrUnknownClassIsRefused) {
    Template t;
    t.items = {{0, 0, 10, 10, 1, kButton, "BUTTON", "OK"}};
    std::vector<unsigned char> bytes = Encode(t);
    // The lengths cut the template before its first byte, inside its header, halfway and just
    // before the last byte. Even that last byte is required, although it follows all the visible
    // fields.
    for (size_t length : {size_t{0}, size_t{5}, bytes.size() / 2, bytes.size() - 1}) {
        EXPECT_FALSE(ParseDialogTemplate(std::span(bytes.data(), length)).has_value()) << length;
    }
    // The class byte of the first item is the byte after its style.
    const size_t classAt = bytes.size() - 1 - 3 - 1;
    // Counted from the end there is one byte after the text, three for "OK" and its terminator,
    // and then the class byte. 0x80 stands for BUTTON, and checking it first makes sure that the
    // next line changes the byte it is meant to.
    ASSERT_EQ(bytes[classAt], 0x80);
    // The high bit still marks a predefined class, but no class has this number, so the whole
    // template is refused.
    bytes[classAt] = 0x8F;
    EXPECT_FALSE(ParseDialogTemplate(bytes).has_value());
}

TEST(DialogUnits, QuarterCharacterAcrossEighthDownRounded) {
    const BaseUnits base{7, 13};
    // x * 7 / 4 and y * 13 / 8, rounded to the nearest pixel.
    const RECT pixels = DialogUnitsToPixels(RECT{31, 45, 111, 59}, base);
    EXPECT_EQ(pixels.left, 54);    // 54.25
    EXPECT_EQ(pixels.top, 73);     // 73.125
    EXPECT_EQ(pixels.right, 194);  // 194.25
    EXPECT_EQ(pixels.bottom, 96);  // 95.875
    // These values divide evenly, for instance 6 * 6 / 4 = 9 and 12 * 12 / 8 = 18, so rounding
    // must not shift them.
    const RECT half = DialogUnitsToPixels(RECT{2, 4, 6, 12}, BaseUnits{6, 12});
    EXPECT_EQ(half.left, 3);  // 3.0
    EXPECT_EQ(half.top, 6);
    EXPECT_EQ(half.right, 9);
    EXPECT_EQ(half.bottom, 18);
    EXPECT_EQ(dw::dialogs::MulDivRound(5, 3, 2), 8);    // 7.5 goes up
    EXPECT_EQ(dw::dialogs::MulDivRound(-5, 3, 2), -8);  // and away from zero below it
}

class DialogLayout : public DialogTest {};

TEST_F(DialogLayout, WindowAndControlsArePlacedInTheFontsUnits) {
    Template t;
    t.x = 20;
    t.y = 10;
    t.cx = 170;
    t.cy = 96;
    t.items = {{31, 45, 80, 14, 107, kEdit, "EDIT", ""}, {31, 66, 40, 14, 1, kDefButton, "BUTTON", "OK"}};
    AddDialog(1, t);
    // MapDialogRect converts edges, not sizes: the right edge of the edit control is 31 + 80 = 111
    // and its bottom 45 + 14 = 59. The size rectangle starts at 0, so its right and bottom are the
    // template's width and height.
    RECT client{}, edit{}, mapped{31, 45, 111, 59}, size{0, 0, 170, 96};
    BaseUnits base{};
    HFONT font = 0;
    const int result = Run(1,
                           [&](HWND dialog, UINT message, WPARAM wParam, LPARAM) -> BOOL {
                               // WM_SETFONT arrives before WM_INITDIALOG, so the font is known
                               // when the base units are taken from it below.
                               if (message == WM_SETFONT) font = static_cast<HFONT>(wParam);
                               if (message == WM_INITDIALOG) {
                                   GetClientRect(dialog, &client);
                                   GetWindowRect(GetDlgItem(dialog, 107), &edit);
                                   POINT origin{0, 0};
                                   ClientToScreen(dialog, &origin);
                                   // GetWindowRect answers in screen coordinates. Taking away the
                                   // screen position of the client origin makes the result
                                   // comparable with the mapped rectangle.
                                   OffsetRect(&edit, -origin.x, -origin.y);
                                   base = dw::dialogs::BaseUnitsOf(font);
                                   MapDialogRect(dialog, &mapped);
                                   MapDialogRect(dialog, &size);
                                   // Ending the dialog during WM_INITDIALOG closes it without any
                                   // user action, and 5 becomes the result of Run.
                                   EndDialog(dialog, 5);
                               }
                               return FALSE;
                           },
                           {});
    EXPECT_EQ(result, 5);
    ASSERT_NE(font, 0) << "DS_SETFONT sends the font to the dialog";
    // The comparisons below use the same units on both sides, so tiny or zero units could slip
    // through them; these lower bounds rule that out.
    EXPECT_GT(base.x, 3);
    EXPECT_GT(base.y, 8);
    EXPECT_TRUE(EqualRect(&edit, &mapped));
    EXPECT_EQ(mapped.left, dw::dialogs::MulDivRound(31, base.x, 4));
    EXPECT_EQ(mapped.bottom, dw::dialogs::MulDivRound(59, base.y, 8));
    // The client area is compared because the border and caption are added around the template's
    // size.
    EXPECT_EQ(client.right, size.right) << "the template gives the client area";
    EXPECT_EQ(client.bottom, size.bottom);
}

TEST_F(DialogLayout, WithoutAFontTheSystemBaseUnitsApply) {
    Template t;
    // The style replaces the default one and leaves out DS_SETFONT, so the template names no font.
    t.style = WS_POPUP | WS_CAPTION | DS_MODALFRAME;
    t.items = {{8, 16, 40, 8, 5, kButton, "BUTTON", "Go"}};
    AddDialog(1, t);
    RECT button{};
    Run(1,
        [&](HWND dialog, UINT message, WPARAM, LPARAM) -> BOOL {
            if (message == WM_INITDIALOG) {
                // A client rectangle starts at 0,0, so its right and bottom are the button's width
                // and height, whatever its place in the dialog.
                GetClientRect(GetDlgItem(dialog, 5), &button);
                EndDialog(dialog, 0);
            }
            return FALSE;
        },
        {});
    // The low word holds the horizontal base unit and the high word the vertical one. The button
    // is 40 / 4 = 10 units wide and 8 / 8 = 1 unit high.
    const LONG units = GetDialogBaseUnits();
    EXPECT_EQ(button.right, dw::dialogs::MulDivRound(40, LOWORD(units), 4));
    EXPECT_EQ(button.bottom, dw::dialogs::MulDivRound(8, HIWORD(units), 8));
}

}  // namespace
}  // namespace dialogs_test

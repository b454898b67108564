/*
 * Exercises the life of GDI objects through the public calls: creating, selecting into a DC,
 * describing, filling and deleting. Most steps lean on one rule: a created object held by a DC
 * cannot be deleted until it is selected out or the DC itself goes. SelectObject returns the
 * previous object, which the tests keep so that they can put it back. Stock objects stand outside
 * the rule, since deleting them changes nothing. The object table is shared state, so leaks are
 * measured as a difference in its live count.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "platform/gdi/object_table.h"
#include "gdi_test_support.h"
#include "win16.h"

namespace {

using gditest::ColorDc;

TEST(GdiObjects, StockObjectsAreStableAndSurviveDeleteObject) {
    for (int index :
         {WHITE_BRUSH, LTGRAY_BRUSH, GRAY_BRUSH, DKGRAY_BRUSH, BLACK_BRUSH, NULL_BRUSH, WHITE_PEN, BLACK_PEN, NULL_PEN,
          OEM_FIXED_FONT, ANSI_FIXED_FONT, ANSI_VAR_FONT, SYSTEM_FONT, DEVICE_DEFAULT_FONT, SYSTEM_FIXED_FONT}) {
        SCOPED_TRACE(index);
        const HGDIOBJ h = GetStockObject(index);
        ASSERT_NE(h, 0);
        // Deleting a stock object reports success but has no effect, as the unchanged handle and
        // its description show afterwards.
        EXPECT_TRUE(DeleteObject(h));
        EXPECT_EQ(GetStockObject(index), h);
        EXPECT_GT(GetObject(h, 0, nullptr), 0);  // still alive
    }
    // No stock object has index 9, which falls between the pens and the fonts.
    EXPECT_EQ(GetStockObject(9), 0);
    EXPECT_EQ(GetStockObject(-1), 0);
}

// Each brush fills a one-pixel column of its own, so the cases do not overwrite each other. The
// canvas starts as RGB(1, 2, 3); finding that colour still there under NULL_BRUSH shows that
// FillRect succeeded without painting.
TEST(GdiObjects, StockBrushesFillWithTheirColours) {
    ColorDc canvas(6, 1, RGB(1, 2, 3));
    const struct {
        int index;
        COLORREF color;
    } cases[] = {{WHITE_BRUSH, RGB(255, 255, 255)}, {LTGRAY_BRUSH, RGB(192, 192, 192)},
                 {GRAY_BRUSH, RGB(128, 128, 128)},  {DKGRAY_BRUSH, RGB(64, 64, 64)},
                 {BLACK_BRUSH, RGB(0, 0, 0)},       {NULL_BRUSH, RGB(1, 2, 3)}};
    int x = 0;
    for (const auto& c : cases) {
        RECT r{static_cast<int16_t>(x), 0, static_cast<int16_t>(x + 1), 1};
        EXPECT_TRUE(FillRect(canvas.dc(), &r, static_cast<HBRUSH>(GetStockObject(c.index))));
        EXPECT_EQ(canvas.at(x, 0), c.color) << "stock brush " << c.index;
        ++x;
    }
    RECT r{0, 0, 1, 1};
    EXPECT_FALSE(FillRect(canvas.dc(), &r, GetStockObject(BLACK_PEN)));  // not a brush
}

TEST(GdiObjects, AMemoryDcStartsWithAOneByOneMonochromeBitmap) {
    HDC dc = CreateCompatibleDC(0);
    HBITMAP mine = CreateCompatibleBitmap(0, 10, 10);
    // Selecting another bitmap is how the test gets hold of the one the DC started with.
    const HGDIOBJ original = SelectObject(dc, mine);
    BITMAP bm{};
    ASSERT_EQ(GetObject(original, sizeof bm, &bm), static_cast<int>(sizeof bm));
    EXPECT_EQ(bm.bmWidth, 1);
    EXPECT_EQ(bm.bmHeight, 1);
    EXPECT_EQ(bm.bmBitsPixel, 1);
    // Putting the original back also releases `mine` for the DeleteObject below and leaves the DC
    // monochrome for the next step.
    EXPECT_EQ(SelectObject(dc, original), mine);  // SelectObject gives back the previous one
    // Like Windows, a fresh memory DC makes monochrome bitmaps; a window's makes colour ones.
    HBITMAP mono = CreateCompatibleBitmap(dc, 8, 8);
    ASSERT_EQ(GetObject(mono, sizeof bm, &bm), static_cast<int>(sizeof bm));
    EXPECT_EQ(bm.bmBitsPixel, 1);
    DeleteObject(mono);
    DeleteObject(mine);
    DeleteDC(dc);
}

TEST(GdiObjects, GetObjectDescribesBitmapsFontsBrushesAndPens) {
    HBITMAP color = CreateCompatibleBitmap(0, 58, 41);
    BITMAP bm{};
    // With a null buffer GetObject returns the size it needs and copies nothing.
    EXPECT_EQ(GetObject(color, 0, nullptr), static_cast<int>(sizeof(BITMAP)));
    ASSERT_EQ(GetObject(color, sizeof bm, &bm), static_cast<int>(sizeof bm));
    EXPECT_EQ(bm.bmType, 0);
    EXPECT_EQ(bm.bmWidth, 58);
    EXPECT_EQ(bm.bmHeight, 41);
    EXPECT_EQ(bm.bmPlanes, 1);
    EXPECT_EQ(bm.bmBitsPixel, 4);
    // 58 * 4 = 232 bits are 29 bytes, and a row ends on a 16-bit boundary, hence 30.
    EXPECT_EQ(bm.bmWidthBytes, 30);  // 58 pixels of 4 bits, rounded up to whole words
    // A short buffer gets the first bytes only.
    int16_t firstTwo[2] = {-1, -1};
    // Four bytes cover the 16-bit bmType and bmWidth, so the second element changes from -1 to 58.
    EXPECT_EQ(GetObject(color, 4, firstTwo), 4);
    EXPECT_EQ(firstTwo[1], 58);
    DeleteObject(color);

    LOGFONT lf{};
    lf.lfHeight = -11;
    lf.lfWeight = FW_BOLD;
    std::strcpy(lf.lfFaceName, "MS Sans Serif");
    // The font must hand back the request as it was made, such as a height of -11, not the
    // measurements of the face chosen for it.
    HFONT font = CreateFontIndirect(&lf);
    LOGFONT back{};
    ASSERT_EQ(GetObject(font, sizeof back, &back), static_cast<int>(sizeof back));
    EXPECT_EQ(back.lfHeight, -11);
    EXPECT_EQ(back.lfWeight, FW_BOLD);
    EXPECT_STREQ(back.lfFaceName, "MS Sans Serif");
    DeleteObject(font);

    HBRUSH brush = CreateSolidBrush(RGB(10, 20, 30));
    LOGBRUSH lb{};
    ASSERT_EQ(GetObject(brush, sizeof lb, &lb), static_cast<int>(sizeof lb));
    EXPECT_EQ(lb.lbStyle, BS_SOLID);
    EXPECT_EQ(lb.lbColor, RGB(10, 20, 30));
    DeleteObject(brush);

    HPEN pen = CreatePen(PS_DOT, 1, RGB(1, 1, 1));
    LOGPEN lp{};
    ASSERT_EQ(GetObject(pen, sizeof lp, &lp), static_cast<int>(sizeof lp));
    EXPECT_EQ(lp.lopnStyle, PS_DOT);
    DeleteObject(pen);
    EXPECT_EQ(GetObject(pen, sizeof lp, &lp), 0);  // gone
}

// Windows refuses to delete what a DC still holds; the object stays usable and can be deleted
// once it is selected out.
TEST(GdiObjects, ObjectsHeldByADcCannotBeDeleted) {
    HDC dc = CreateCompatibleDC(0);
    HBITMAP bitmap = CreateCompatibleBitmap(0, 4, 4);
    HBRUSH brush = CreateSolidBrush(RGB(1, 2, 3));
    HPEN pen = CreatePen(PS_SOLID, 1, RGB(4, 5, 6));
    LOGFONT lf{};
    lf.lfHeight = 12;
    HFONT font = CreateFontIndirect(&lf);
    const HGDIOBJ oldBitmap = SelectObject(dc, bitmap);
    const HGDIOBJ oldBrush = SelectObject(dc, brush);
    const HGDIOBJ oldPen = SelectObject(dc, pen);
    const HGDIOBJ oldFont = SelectObject(dc, font);
    // A new DC comes with these stock objects selected, so the first SelectObject of each kind
    // returns them.
    EXPECT_EQ(oldBrush, GetStockObject(WHITE_BRUSH));
    EXPECT_EQ(oldPen, GetStockObject(BLACK_PEN));
    EXPECT_EQ(oldFont, GetStockObject(SYSTEM_FONT));
    // Converting the handles to HGDIOBJ lets one loop cover all four kinds.
    for (HGDIOBJ h : {HGDIOBJ(bitmap), HGDIOBJ(brush), HGDIOBJ(pen), HGDIOBJ(font)}) {
        EXPECT_FALSE(DeleteObject(h)) << h;
    }
    EXPECT_TRUE(PatBlt(dc, 0, 0, 4, 4, PATCOPY));  // still works with the undeleted brush
    EXPECT_EQ(GetPixel(dc, 3, 3), RGB(1, 2, 3));

    // A bitmap is held by one DC at a time.
    HDC other = CreateCompatibleDC(0);
    // Failure is reported as 0, so there is no former bitmap to put back before `other` is
    // deleted.
    EXPECT_EQ(SelectObject(other, bitmap), 0);
    DeleteDC(other);

    // Putting the originals back releases the created objects, so the DeleteObject calls that
    // failed above now succeed.
    SelectObject(dc, oldBitmap);
    SelectObject(dc, oldBrush);
    SelectObject(dc, oldPen);
    SelectObject(dc, oldFont);
    for (HGDIOBJ h : {HGDIOBJ(bitmap), HGDIOBJ(brush), HGDIOBJ(pen), HGDIOBJ(font)}) {
        EXPECT_TRUE(DeleteObject(h)) << h;
        EXPECT_FALSE(DeleteObject(h)) << h;  // a second delete finds nothing
    }
    EXPECT_FALSE(DeleteObject(dc));  // DCs go through DeleteDC
    EXPECT_TRUE(DeleteDC(dc));
    EXPECT_FALSE(DeleteDC(dc));
}

// Nothing is selected out here: DeleteDC itself must release the bitmap and the brush, or the two
// deletes after it would be refused.
TEST(GdiObjects, DeletingADcLetsGoOfItsObjects) {
    HDC dc = CreateCompatibleDC(0);
    HBITMAP bitmap = CreateCompatibleBitmap(0, 4, 4);
    HBRUSH brush = CreateSolidBrush(RGB(1, 2, 3));
    SelectObject(dc, bitmap);
    SelectObject(dc, brush);
    DeleteDC(dc);
    EXPECT_TRUE(DeleteObject(bitmap));
    EXPECT_TRUE(DeleteObject(brush));
}

// The saver's frame: two memory DCs and a frame bitmap made and deleted 20 times a second.
TEST(GdiObjects, ACreateAndDeleteLoopLeaksNoHandles) {
    // Taken before `picture` is made, so that bitmap has to be deleted as well before the counts
    // are compared.
    const size_t before = dw::gdi::Objects().liveCount();
    HBITMAP picture = CreateCompatibleBitmap(0, 58, 58);
    for (int frame = 0; frame < 500; ++frame) {
        HDC a = CreateCompatibleDC(0);
        HBITMAP frameBitmap = CreateCompatibleBitmap(0, 64, 48);
        HDC b = CreateCompatibleDC(0);
        const HGDIOBJ former = SelectObject(a, frameBitmap);
        const HGDIOBJ formerB = SelectObject(b, picture);
        // The copy would end at row 4 + 58 = 62 of a bitmap 48 rows high; reaching past the edge
        // must not make the call fail.
        ASSERT_TRUE(BitBlt(a, 3, 4, 58, 58, b, 0, 0, SRCCOPY));
        // Order matters: `frameBitmap` is deleted while `a` still exists, which works only because
        // `former` has been put back first.
        SelectObject(b, formerB);
        SelectObject(a, former);
        ASSERT_TRUE(DeleteDC(b));
        ASSERT_TRUE(DeleteObject(frameBitmap));
        ASSERT_TRUE(DeleteDC(a));
    }
    DeleteObject(picture);
    EXPECT_EQ(dw::gdi::Objects().liveCount(), before);
}

// 0 and 0x7FFF serve as handles that name no object. Failure is reported as zero throughout,
// whether the call returns a handle, a size or a truth value.
TEST(GdiObjects, BadHandlesAndSizesFail) {
    EXPECT_EQ(SelectObject(0, GetStockObject(BLACK_BRUSH)), 0);
    EXPECT_EQ(CreateCompatibleBitmap(0, 0, 10), 0);
    EXPECT_EQ(CreateCompatibleBitmap(0, -5, 10), 0);
    EXPECT_EQ(CreateCompatibleDC(0x7FFF), 0);
    EXPECT_FALSE(DeleteObject(0));
    EXPECT_EQ(GetObject(0x7FFF, 0, nullptr), 0);
    RECT r{0, 0, 1, 1};
    EXPECT_EQ(FillRect(0x7FFF, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH))), 0);
}

TEST(GdiObjects, CreateBitmapTakesMonochromeRowsOfWholeWords) {
    // 10 pixels wide: two bytes per row. Row 0: 1010000000, row 1: 0000000001.
    const BYTE bits[] = {0xA0, 0x00, 0x00, 0x40};
    // A set bit is white and the top bit of a byte is the leftmost pixel. 0xA0 is 10100000, so
    // pixels 0 and 2 of row 0 are white; in row 1 the second byte, 0x40, is 01000000, which is
    // pixel 8 + 1 = 9.
    HBITMAP mono = CreateBitmap(10, 2, 1, 1, bits);
    ASSERT_NE(mono, 0);
    HDC dc = CreateCompatibleDC(0);
    const HGDIOBJ old = SelectObject(dc, mono);
    EXPECT_EQ(GetPixel(dc, 0, 0), RGB(255, 255, 255));
    EXPECT_EQ(GetPixel(dc, 1, 0), RGB(0, 0, 0));
    EXPECT_EQ(GetPixel(dc, 2, 0), RGB(255, 255, 255));
    EXPECT_EQ(GetPixel(dc, 9, 1), RGB(255, 255, 255));
    EXPECT_EQ(GetPixel(dc, 8, 1), RGB(0, 0, 0));
    // Colours drawn on a monochrome bitmap become black or white.
    EXPECT_EQ(SetPixel(dc, 5, 0, RGB(200, 200, 100)), RGB(255, 255, 255));
    // SetPixel returns the colour actually stored, not the one asked for, so this blue comes back
    // as black.
    EXPECT_EQ(SetPixel(dc, 5, 1, RGB(0, 0, 200)), RGB(0, 0, 0));
    SelectObject(dc, old);
    DeleteObject(mono);
    DeleteDC(dc);
}

}  // namespace

/*
 * Checks the drawing calls pixel by pixel: small bitmaps or a surface get known colours, a call is
 * made, and the result is compared with colours worked out separately. PatternSource supplies a
 * picture whose colours give away their own coordinates, and kSentinel marks pixels that must stay
 * untouched, so a shifted or badly clipped copy shows up at the exact pixel. The window DC tests
 * draw on a Surface described by a DrawTarget instead of on a bitmap. One of them also installs a
 * process-wide callback for surface changes and has to remove it before it ends.
 */
#include <gtest/gtest.h>

#include <vector>

#include "dwtest.h"
#include "platform/gdi/draw_target.h"
#include "platform/gdi/object_table.h"
#include "gdi_test_support.h"
#include "platform/video/surface.h"
#include "win16.h"

namespace {

using gditest::ColorDc;

constexpr COLORREF kSentinel = RGB(1, 2, 3);

// Within the 10 by 8 source no two pixels share a colour: 0,0 gives 5,5,200 and 9,7 gives
// 95,75,200. The blue of 200 also keeps them all apart from kSentinel.
COLORREF SourceColor(int x, int y) { return RGB(10 * x + 5, 10 * y + 5, 200); }

// A 10x8 source whose every pixel tells where it came from.
class PatternSource : public ColorDc {
public:
    PatternSource() : ColorDc(10, 8) {
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 10; ++x) SetPixel(dc(), x, y, SourceColor(x, y));
    }
};

struct BlitCase {
    const char* name;
    int x, y, width, height, srcX, srcY;
};

// Every case against a model: a destination pixel changes exactly when it lies in the
// destination rectangle, inside the destination, and its source pixel lies inside the source.
TEST(BitBlt, ClipsAgainstBothBitmaps) {
    const BlitCase cases[] = {
        {"inside", 2, 3, 5, 4, 1, 2},
        {"negative destination", -3, -2, 8, 6, 0, 0},
        {"past the right and bottom", 12, 9, 10, 10, 0, 0},
        {"negative source", 4, 4, 6, 6, -2, -3},
        {"source past its edge", 0, 0, 8, 8, 6, 5},
        {"fully outside", 20, 0, 5, 5, 0, 0},
        {"zero size", 1, 1, 0, 5, 0, 0},
        {"larger than both", -5, -5, 40, 40, -5, -5},
    };
    PatternSource src;
    for (const BlitCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a fresh destination, so nothing drawn by an earlier case can be mistaken
        // for a result.
        ColorDc dst(16, 12, kSentinel);
        // The call must succeed even when clipping leaves nothing to draw, as with the zero size
        // and the fully outside cases.
        ASSERT_TRUE(BitBlt(dst.dc(), c.x, c.y, c.width, c.height, src.dc(), c.srcX, c.srcY, SRCCOPY));
        for (int y = 0; y < dst.height(); ++y) {
            for (int x = 0; x < dst.width(); ++x) {
                // Clipping on the left or top must also move the start in the source. With the
                // destination at -3,-2, pixel 0,0 takes its colour from source pixel 3,2.
                const int sx = c.srcX + x - c.x, sy = c.srcY + y - c.y;
                const bool inRect = x >= c.x && x < c.x + c.width && y >= c.y && y < c.y + c.height;
                const bool inSource = sx >= 0 && sx < 10 && sy >= 0 && sy < 8;
                const COLORREF want = inRect && inSource ? SourceColor(sx, sy) : kSentinel;
                // The assertion stops at the first wrong pixel; otherwise one shifted copy could
                // report up to 16 * 12 = 192 failures.
                ASSERT_EQ(dst.at(x, y), want) << "at " << x << "," << y;
            }
        }
    }
}

// A window DC draws at its origin on the window's surface and never outside its clip.
TEST(BitBlt, WindowDcHonoursOriginAndClip) {
    const BlitCase cases[] = {
        {"whole source at 0,0", 0, 0, 10, 8, 0, 0},
        {"negative", -4, -3, 10, 8, 0, 0},
        {"across the clip's far edges", 30, 20, 10, 8, 0, 0},
    };
    PatternSource src;
    for (const BlitCase& c : cases) {
        SCOPED_TRACE(c.name);
        dw::video::Surface surface(50, 40);
        // This is kSentinel in the surface's own layout, with red in the high byte, whereas a
        // COLORREF has red in the low one.
        std::fill(surface.pixels(), surface.pixels() + 50 * 40, 0x010203u);
        dw::gdi::DrawTarget target;
        target.window = 0x1234;
        target.surface = &surface;
        target.originX = 6;
        target.originY = 4;
        // The clip is given in surface coordinates and not relative to the origin; its right and
        // bottom edges are outside, so columns 8 to 41 and rows 5 to 29 can be drawn.
        target.clip = RECT{8, 5, 42, 30};
        HDC dc = dw::gdi::CreateWindowDC(target);
        ASSERT_NE(dc, 0);
        ASSERT_TRUE(BitBlt(dc, c.x, c.y, c.width, c.height, src.dc(), c.srcX, c.srcY, SRCCOPY));
        for (int y = 0; y < 40; ++y) {
            for (int x = 0; x < 50; ++x) {
                // DC coordinates start at the origin, so the first pixel inside the clip, 8,5 on
                // the surface, is 2,1 for the DC. Copying the source to 0,0 therefore shows it
                // from column 2 and row 1 onwards.
                const int dcx = x - 6, dcy = y - 4;
                const int sx = c.srcX + dcx - c.x, sy = c.srcY + dcy - c.y;
                const bool drawn = x >= 8 && x < 42 && y >= 5 && y < 30 && dcx >= c.x && dcx < c.x + c.width &&
                                   dcy >= c.y && dcy < c.y + c.height && sx >= 0 && sx < 10 && sy >= 0 && sy < 8;
                const uint32_t p = surface.row(y)[x];
                const COLORREF got = RGB(p >> 16, (p >> 8) & 0xFF, p & 0xFF);
                ASSERT_EQ(got, drawn ? SourceColor(sx, sy) : kSentinel) << "at " << x << "," << y;
            }
        }
        EXPECT_TRUE(dw::gdi::DeleteWindowDC(dc));
    }
}

// The callback is a lambda without captures, so the list it fills has to live outside the test.
std::vector<HWND> changedWindows;

TEST(WindowDc, EveryDrawingCallReportsItsWindowOnce) {
    dw::video::Surface surface(20, 20);
    dw::gdi::DrawTarget target;
    target.window = 0x0777;
    target.surface = &surface;
    target.clip = RECT{0, 0, 20, 20};
    changedWindows.clear();
    dw::gdi::SetSurfaceChangedCallback([](HWND w) { changedWindows.push_back(w); });
    HDC dc = dw::gdi::CreateWindowDC(target);
    PatternSource src;
    // The counter may already hold earlier transfers, so only its growth during this test is
    // compared.
    const uint64_t transfers = dwtest::FullWindowTransfers(0x0777);
    RECT r{0, 0, 20, 20};
    FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    BitBlt(dc, 0, 0, 20, 20, src.dc(), 0, 0, SRCCOPY);
    BitBlt(dc, 0, 0, 5, 5, src.dc(), 0, 0, SRCCOPY);
    DrawText(dc, "Two\nlines", -1, &r, DT_LEFT);
    GetPixel(dc, 1, 1);  // reading changes nothing
    // Four drawing calls give four reports: FillRect, two BitBlts and DrawText, which reports once
    // although it draws two lines.
    EXPECT_EQ(changedWindows, std::vector<HWND>(4, 0x0777));
    EXPECT_EQ(dwtest::FullWindowTransfers(0x0777) - transfers, 2u);
    EXPECT_EQ(dwtest::FullWindowTransfers(0x0778), 0u);
    // A child's DC reports the top-level window that owns the surface.
    target.window = 0x0779;
    target.topLevel = 0x0777;
    HDC child = dw::gdi::CreateWindowDC(target);
    SetPixel(child, 1, 1, RGB(1, 1, 1));
    // The child target names 0x0779 as its window and 0x0777 as its top level, so the two handles
    // cannot be confused here.
    EXPECT_EQ(changedWindows.back(), 0x0777);
    // A bitmap cannot go into a window DC.
    HBITMAP bitmap = CreateCompatibleBitmap(0, 2, 2);
    EXPECT_EQ(SelectObject(dc, bitmap), 0);
    // The bitmap was refused by the DC and still belongs to the test, which deletes it.
    DeleteObject(bitmap);
    EXPECT_TRUE(dw::gdi::DeleteWindowDC(dc));
    EXPECT_TRUE(DeleteDC(child));                     // DeleteDC also ends a window DC
    EXPECT_FALSE(dw::gdi::DeleteWindowDC(src.dc()));  // not a window DC
    // Without this, drawing in later tests would go on adding to the list.
    dw::gdi::SetSurfaceChangedCallback(nullptr);
}

TEST(BitBlt, RasterOperationsCombineSourceAndDestination) {
    const struct {
        DWORD rop;
        COLORREF want;
    } cases[] = {
        {SRCCOPY, RGB(0x0F, 0xF0, 0x3C)},
        {SRCAND, RGB(0x0F & 0x55, 0xF0 & 0x55, 0x3C & 0x55)},
        {SRCPAINT, RGB(0x0F | 0x55, 0xF0 | 0x55, 0x3C | 0x55)},
        {SRCINVERT, RGB(0x0F ^ 0x55, 0xF0 ^ 0x55, 0x3C ^ 0x55)},
        {NOTSRCCOPY, RGB(0xF0, 0x0F, 0xC3)},
        {DSTINVERT, RGB(0xAA, 0xAA, 0xAA)},
        {BLACKNESS, RGB(0, 0, 0)},
        {WHITENESS, RGB(255, 255, 255)},
        {PATCOPY, RGB(9, 8, 7)},
    };
    // Against 0x55 the bytes 0x0F and 0xF0 bring together all four pairs of source and destination
    // bit, so no two of the operations can give the same picture. SRCINVERT, for instance, turns
    // 0x0F into 0x5A.
    ColorDc src(2, 2, RGB(0x0F, 0xF0, 0x3C));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rop);
        ColorDc dst(2, 2, RGB(0x55, 0x55, 0x55));
        HBRUSH brush = CreateSolidBrush(RGB(9, 8, 7));
        const HGDIOBJ old = SelectObject(dst.dc(), brush);
        EXPECT_TRUE(BitBlt(dst.dc(), 0, 0, 2, 2, src.dc(), 0, 0, c.rop));
        EXPECT_EQ(dst.at(1, 1), c.want);
        // The old brush goes back first, since an object must not be deleted while it is selected
        // into a DC.
        SelectObject(dst.dc(), old);
        DeleteObject(brush);
    }
    ColorDc dst(2, 2);
    EXPECT_FALSE(BitBlt(dst.dc(), 0, 0, 2, 2, 0, 0, 0, SRCCOPY));   // needs a source
    EXPECT_TRUE(BitBlt(dst.dc(), 0, 0, 2, 2, 0, 0, 0, BLACKNESS));  // does not
    // PatBlt has no source to offer, so an operation that needs one must fail.
    EXPECT_FALSE(PatBlt(dst.dc(), 0, 0, 2, 2, SRCCOPY));
}

TEST(BitBlt, OverlappingCopyWithinOneBitmapMovesThePicture) {
    PatternSource p;
    // Source and destination overlap. Pixel 0,0 moves to 2,1, which is itself the source for 4,2,
    // so a plain copy from the top left would read pixels it had already overwritten.
    ASSERT_TRUE(BitBlt(p.dc(), 2, 1, 8, 7, p.dc(), 0, 0, SRCCOPY));
    for (int y = 1; y < 8; ++y)
        for (int x = 2; x < 10; ++x) ASSERT_EQ(p.at(x, y), SourceColor(x - 2, y - 1));
    // The way back overlaps in the opposite direction, so one fixed copying order cannot satisfy
    // both calls.
    ASSERT_TRUE(BitBlt(p.dc(), 0, 0, 8, 7, p.dc(), 2, 1, SRCCOPY));  // and back
    // Only 8 by 7 pixels are compared, because the first copy pushed the last two columns and the
    // last row out of the bitmap.
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 8; ++x) ASSERT_EQ(p.at(x, y), SourceColor(x, y));
}

// Monochrome to colour: white takes the destination's background colour, black its text
// colour. Colour to monochrome: the source's background colour becomes white.
TEST(BitBlt, ConvertsBetweenMonochromeAndColour) {
    // The highest bit is the leftmost pixel. The second byte is padding, since rows of a bitmap
    // made by CreateBitmap are a multiple of 16 bits long.
    const BYTE bits[] = {0x80, 0x00};  // 2x1: white, black
    HBITMAP mono = CreateBitmap(2, 1, 1, 1, bits);
    HDC monoDc = CreateCompatibleDC(0);
    const HGDIOBJ old = SelectObject(monoDc, mono);
    ColorDc color(2, 1);
    SetBkColor(color.dc(), RGB(0, 128, 0));
    SetTextColor(color.dc(), RGB(128, 0, 0));
    BitBlt(color.dc(), 0, 0, 2, 1, monoDc, 0, 0, SRCCOPY);
    EXPECT_EQ(color.at(0, 0), RGB(0, 128, 0));
    EXPECT_EQ(color.at(1, 0), RGB(128, 0, 0));

    SetPixel(color.dc(), 0, 0, RGB(5, 5, 5));
    SetPixel(color.dc(), 1, 0, RGB(250, 250, 250));
    // The background colour is now set on the colour DC as the source. An exact match decides and
    // not brightness: the nearly black 5,5,5 becomes white and the nearly white 250,250,250
    // becomes black.
    SetBkColor(color.dc(), RGB(5, 5, 5));
    BitBlt(monoDc, 0, 0, 2, 1, color.dc(), 0, 0, SRCCOPY);
    EXPECT_EQ(GetPixel(monoDc, 0, 0), RGB(255, 255, 255));
    EXPECT_EQ(GetPixel(monoDc, 1, 0), RGB(0, 0, 0));
    SelectObject(monoDc, old);
    DeleteObject(mono);
    DeleteDC(monoDc);
}

TEST(StretchBlt, ScalesByNearestPixelAndMirrors) {
    PatternSource src;
    ColorDc dst(20, 4, kSentinel);
    // Both directions double, so destination columns 0 and 1 come from source column 0, and rows 2
    // and 3 from source row 1.
    ASSERT_TRUE(StretchBlt(dst.dc(), 0, 0, 20, 4, src.dc(), 0, 0, 10, 2, SRCCOPY));
    for (int x = 0; x < 20; ++x) {
        EXPECT_EQ(dst.at(x, 0), SourceColor(x / 2, 0));
        EXPECT_EQ(dst.at(x, 3), SourceColor(x / 2, 1));
    }
    ColorDc mirrored(10, 1, kSentinel);
    // A negative width runs leftwards from x = 9 and covers columns 9 down to 0, so the source's
    // first column ends up at the right.
    ASSERT_TRUE(StretchBlt(mirrored.dc(), 9, 0, -10, 1, src.dc(), 0, 0, 10, 1, SRCCOPY));
    for (int x = 0; x < 10; ++x) EXPECT_EQ(mirrored.at(x, 0), SourceColor(9 - x, 0));
}

TEST(Shapes, FillFrameLinesAndRectangles) {
    ColorDc c(12, 10, RGB(255, 255, 255));
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    // Right and bottom are exclusive, so the frame covers columns 1 to 4 and rows 1 to 3, and 4,3
    // is its last corner.
    RECT frame{1, 1, 5, 4};
    FrameRect(c.dc(), &frame, red);
    EXPECT_EQ(c.at(1, 1), RGB(255, 0, 0));
    EXPECT_EQ(c.at(4, 3), RGB(255, 0, 0));
    EXPECT_EQ(c.at(2, 2), RGB(255, 255, 255));  // inside stays
    EXPECT_EQ(c.at(5, 4), RGB(255, 255, 255));  // right and bottom are outside

    // LineTo leaves out its end point and moves the pen there.
    MoveTo(c.dc(), 0, 8);
    LineTo(c.dc(), 6, 8);
    EXPECT_EQ(c.at(0, 8), RGB(0, 0, 0));
    EXPECT_EQ(c.at(5, 8), RGB(0, 0, 0));
    EXPECT_EQ(c.at(6, 8), RGB(255, 255, 255));
    // MoveTo returns the previous position with x in the low word and y in the high word, which
    // shows where LineTo left the pen.
    EXPECT_EQ(MoveTo(c.dc(), 0, 0), static_cast<DWORD>(MAKELONG(6, 8)));

    // Rectangle: pen border, brush inside.
    const HGDIOBJ oldBrush = SelectObject(c.dc(), red);
    // The right and bottom edges are left out here too: the border runs through column 10 and row
    // 4, and column 11 stays white.
    Rectangle(c.dc(), 6, 0, 11, 5);
    EXPECT_EQ(c.at(6, 0), RGB(0, 0, 0));
    EXPECT_EQ(c.at(10, 4), RGB(0, 0, 0));
    EXPECT_EQ(c.at(8, 2), RGB(255, 0, 0));
    EXPECT_EQ(c.at(11, 2), RGB(255, 255, 255));
    SelectObject(c.dc(), oldBrush);
    DeleteObject(red);

    // The bitmap is 12 wide, so column 12 is the first one outside. Both calls report a point
    // outside with CLR_INVALID instead of a colour.
    EXPECT_EQ(SetPixel(c.dc(), 12, 0, RGB(1, 1, 1)), CLR_INVALID);
    EXPECT_EQ(GetPixel(c.dc(), -1, 0), CLR_INVALID);
}

TEST(DeviceCaps, ReportsASixteenColourDisplayAt96Dpi) {
    ColorDc c(4, 4);
    // Four bits on one plane allow 2 to the power of 4 = 16 colours, so these three values have to
    // change together.
    EXPECT_EQ(GetDeviceCaps(c.dc(), BITSPIXEL), 4);
    EXPECT_EQ(GetDeviceCaps(c.dc(), PLANES), 1);
    EXPECT_EQ(GetDeviceCaps(c.dc(), NUMCOLORS), 16);
    EXPECT_EQ(GetDeviceCaps(c.dc(), LOGPIXELSX), 96);
    EXPECT_EQ(GetDeviceCaps(c.dc(), LOGPIXELSY), 96);
    // The resolution is only required to be positive; no particular screen size is assumed.
    EXPECT_GT(GetDeviceCaps(c.dc(), HORZRES), 0);
    EXPECT_GT(GetDeviceCaps(c.dc(), VERTRES), 0);
}

}  // namespace

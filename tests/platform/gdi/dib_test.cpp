/*
 * Feeds bitmap and icon bytes built in memory to the decoders and compares the pixels that come
 * out with values known in advance. Damaged or unsupported input must give an empty result, or a
 * zero handle where a bitmap was asked for. Other steps turn the pictures into GDI bitmaps and
 * icons and read them back through a memory DC, so decoding and drawing are checked together.
 * Decoded pixels are 0x00RRGGBB with the top row first, while GetPixel returns a COLORREF with red
 * in the low byte.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/gdi/dib.h"
#include "platform/gdi/icons.h"
#include "dib_fixtures.h"
#include "gdi_test_support.h"
#include "win16.h"

namespace {

using namespace gditest;

// MakeDib stores the same function that later gives the expected pixels, so a decoder that mixes
// up rows, channels or padding disagrees with it. At 24 bits five pixels take 15 bytes stored as
// 16; at 4 bits they take two and a half bytes stored as 4.
TEST(Dib, DecodesEveryDepthInBothRowOrders) {
    constexpr int kWidth = 5, kHeight = 3;  // odd width: rows carry padding
    for (int bpp : {1, 4, 8, 24}) {
        for (bool topDown : {false, true}) {
            SCOPED_TRACE(testing::Message() << bpp << " bits, top-down " << topDown);
            const std::vector<uint32_t> palette = bpp <= 8 ? Palette(1 << bpp) : std::vector<uint32_t>{};
            // At 24 bits pixel (4, 2) is 0x050A0F + 0x600000 = 0x650A0F, whose three bytes all
            // differ, so swapped channels show. At lower depths the value is a palette index and
            // wraps at the palette's size.
            auto index = [&](int x, int y) -> uint32_t {
                if (bpp == 24) return 0x010203u * static_cast<uint32_t>(x + 1) + 0x300000u * static_cast<uint32_t>(y);
                return static_cast<uint32_t>(x + 2 * y) % (1u << bpp);
            };
            const Bytes dib = MakeDib(kWidth, kHeight, bpp, palette, index, topDown);
            const auto decoded = dw::gdi::DecodeDib(dib);
            ASSERT_TRUE(decoded);
            EXPECT_EQ(decoded->width, kWidth);
            EXPECT_EQ(decoded->height, kHeight);
            for (int y = 0; y < kHeight; ++y) {
                for (int x = 0; x < kWidth; ++x) {
                    const uint32_t want = bpp == 24 ? index(x, y) : palette[index(x, y)];
                    ASSERT_EQ(decoded->pixels[static_cast<size_t>(y) * kWidth + x], want) << x << "," << y;
                }
            }
        }
    }
}

TEST(Dib, BitmapFromADibHasItsSizeAndPixels) {
    const std::vector<uint32_t> palette = {0x000000, 0x800000, 0x008000, 0xFFFF00};
    const Bytes dib = MakeDib(
        58, 41, 4, palette, [](int x, int y) { return static_cast<uint32_t>((x / 10 + y / 10) % 4); }, false);
    HBITMAP bitmap = dw::gdi::CreateBitmapFromDib(dib);
    ASSERT_NE(bitmap, 0);
    BITMAP bm{};
    GetObject(bitmap, sizeof bm, &bm);
    EXPECT_EQ(bm.bmWidth, 58);
    EXPECT_EQ(bm.bmHeight, 41);
    EXPECT_EQ(bm.bmBitsPixel, 4);
    HDC dc = CreateCompatibleDC(0);
    const HGDIOBJ old = SelectObject(dc, bitmap);
    EXPECT_EQ(GetPixel(dc, 0, 0), RGB(0, 0, 0));
    EXPECT_EQ(GetPixel(dc, 15, 0), RGB(0x80, 0, 0));
    // The index here is (3 + 0) % 4 = 3, the palette's 0xFFFF00, read back as full red and green.
    EXPECT_EQ(GetPixel(dc, 35, 5), RGB(0xFF, 0xFF, 0));
    // The bitmap has to leave the DC first, since DeleteObject refuses an object that a DC still
    // holds.
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(bitmap);

    // A black-and-white 1-bit DIB becomes a monochrome bitmap.
    HBITMAP mono = dw::gdi::CreateBitmapFromDib(MakeDib(
        3, 3, 1, {0x000000, 0xFFFFFF}, [](int x, int) { return static_cast<uint32_t>(x & 1); }, false));
    GetObject(mono, sizeof bm, &bm);
    EXPECT_EQ(bm.bmBitsPixel, 1);
    DeleteObject(mono);
}

TEST(Dib, DecodesRunLengthEncodedBits) {
    const std::vector<uint32_t> palette = {0x000000, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF};
    // RLE8, 6x2, bottom row first: a run, a literal run with its pad byte, end of line; then a
    // run, a move right by one, a run, end of bitmap.
    Bytes rle8 = InfoHeader(6, 2, 8, palette, 1);
    // The pair 3, 1 fills three pixels with colour 1; then 0, 3 announces the literal bytes 2, 3,
    // 1 and a zero that pads them to a whole word. In the second row 0, 2, 1, 0 moves one pixel
    // right and no rows, leaving a gap.
    for (uint8_t b : {3, 1, 0, 3, 2, 3, 1, 0, 0, 0, 2, 2, 0, 2, 1, 0, 3, 3, 0, 1}) rle8.push_back(b);
    auto d8 = dw::gdi::DecodeDib(rle8);
    ASSERT_TRUE(d8);
    // Listed top row first, so the row encoded last comes first. The pixel skipped by the move is
    // expected to be colour 0, black.
    const std::vector<uint32_t> want8 = {0x00FF00, 0x00FF00, 0x000000, 0x0000FF, 0x0000FF, 0x0000FF,
                                         0xFF0000, 0xFF0000, 0xFF0000, 0x00FF00, 0x0000FF, 0xFF0000};
    EXPECT_EQ(d8->pixels, want8);

    // RLE4, 5x2: runs alternate the two nibbles; a literal of three nibbles.
    Bytes rle4 = InfoHeader(5, 2, 4, palette, 2);
    // The pair 5, 0x12 gives 1 2 1 2 1. The literal nibbles 3, 1, 2 fill two bytes, already a
    // whole word, so no pad byte follows.
    for (uint8_t b : {5, 0x12, 0, 0, 0, 3, 0x31, 0x20, 2, 0x44, 0, 1}) rle4.push_back(b);
    auto d4 = dw::gdi::DecodeDib(rle4);
    ASSERT_TRUE(d4);
    const std::vector<uint32_t> want4 = {0x0000FF, 0xFF0000, 0x00FF00, 0xFFFFFF, 0xFFFFFF,
                                         0xFF0000, 0x00FF00, 0xFF0000, 0x00FF00, 0xFF0000};
    EXPECT_EQ(d4->pixels, want4);

    // Runs that go past the picture are cut, not written outside it.
    Bytes wild = InfoHeader(2, 1, 8, palette, 1);
    // A run of 255 starts on a row of two pixels, then a move of 200 each way puts the next run
    // far outside. Such data must still decode rather than be rejected.
    for (uint8_t b : {255, 1, 0, 2, 200, 200, 9, 2, 0, 1}) wild.push_back(b);
    ASSERT_TRUE(dw::gdi::DecodeDib(wild));
}

TEST(Dib, RejectsMalformedBitmaps) {
    const Bytes good = MakeDib(
        4, 4, 8, Palette(256), [](int x, int) { return static_cast<uint32_t>(x); }, false);
    ASSERT_TRUE(dw::gdi::DecodeDib(good));
    EXPECT_FALSE(dw::gdi::DecodeDib(Bytes(good.begin(), good.end() - 1)));      // bits cut short
    // 100 bytes hold the 40-byte header and only 15 of the 256 table entries.
    EXPECT_FALSE(dw::gdi::DecodeDib(Bytes(good.begin(), good.begin() + 100)));  // table cut short
    EXPECT_FALSE(dw::gdi::DecodeDib(Bytes{}));
    EXPECT_FALSE(dw::gdi::DecodeDib(InfoHeader(4, 4, 7, {})));                     // no such depth
    EXPECT_FALSE(dw::gdi::DecodeDib(InfoHeader(0, 4, 24, {})));                    // no width
    EXPECT_FALSE(dw::gdi::DecodeDib(InfoHeader(100000, 4, 24, {})));               // too wide
    EXPECT_FALSE(dw::gdi::DecodeDib(InfoHeader(4, 4, 24, {}, 1)));                 // RLE8 needs 8 bits
    EXPECT_FALSE(dw::gdi::DecodeDib(InfoHeader(20000, 20000, 8, Palette(2), 1)));  // claims 400M pixels
    Bytes badSize = good;
    // Byte 0 is the low byte of the header size, so 40 becomes 20 and nothing else changes.
    badSize[0] = 20;  // unknown header
    EXPECT_FALSE(dw::gdi::DecodeDib(badSize));
    EXPECT_EQ(dw::gdi::CreateBitmapFromDib(badSize), 0);
}

TEST(Icons, PicksThe32By32SixteenColourImageAndHonoursItsMask) {
    auto icon = dw::gdi::DecodeIconFile(IconFile({{16, 4}, {32, 1}, {32, 4}, {48, 4}}));
    ASSERT_TRUE(icon);
    EXPECT_EQ(icon->width, 32);
    EXPECT_EQ(icon->height, 32);
    // Pixels and mask both run row by row, so index 20 is x = 20 of row 0. In the mask 1 means
    // see-through.
    EXPECT_EQ(icon->pixels[20], Palette(16)[1]);  // right half: colour 1 of the 16
    EXPECT_EQ(icon->mask[0], 1);
    EXPECT_EQ(icon->mask[31], 0);

    // Drawn, the see-through half shows the background.
    gditest::ColorDc canvas(40, 40, RGB(0, 0, 255));
    // The decoded picture is moved into the icon, so `*icon` must not be read after this.
    HICON h = dw::gdi::MakeIcon(std::move(*icon), false);
    EXPECT_TRUE(DrawIcon(canvas.dc(), 4, 4, h));
    // The icon is drawn at (4, 4): canvas column 5 is its column 1, 30 is column 26, and 37 would
    // be column 33, beyond its last, 31.
    EXPECT_EQ(canvas.at(5, 10), RGB(0, 0, 255));
    EXPECT_EQ(canvas.at(30, 10), RGB(0x10, 0x07, 37));  // colour 1 of the fixture's palette
    EXPECT_EQ(canvas.at(37, 10), RGB(0, 0, 255));       // past the icon
    EXPECT_TRUE(DestroyIcon(h));
    EXPECT_FALSE(DrawIcon(canvas.dc(), 0, 0, h));

    // With no 32 by 32 image in the file, the one present is taken.
    auto only = dw::gdi::DecodeIconFile(IconFile({{16, 1}}));
    ASSERT_TRUE(only);
    EXPECT_EQ(only->width, 16);
    // The header promises five entries, but the data ends right after it.
    EXPECT_FALSE(dw::gdi::DecodeIconFile(Bytes{0, 0, 1, 0, 5, 0}));  // entries missing
}

// The canvas colour is also what inkBounds treats as background, so an icon's extent is whatever
// it painted in another colour.
TEST(Icons, SystemIconsAreDrawnSharedAndSeeThroughAtTheCorners) {
    for (LPCSTR id : {IDI_APPLICATION, IDI_HAND, IDI_QUESTION, IDI_EXCLAMATION, IDI_ASTERISK}) {
        const HICON icon = LoadIcon(0, id);
        ASSERT_NE(icon, 0);
        EXPECT_EQ(LoadIcon(0, id), icon);  // the same icon each time
        gditest::ColorDc canvas(32, 32, RGB(0, 128, 128));
        EXPECT_TRUE(DrawIcon(canvas.dc(), 0, 0, icon));
        EXPECT_EQ(canvas.at(0, 0), RGB(0, 128, 128));
        const RECT ink = canvas.inkBounds(RGB(0, 128, 128));
        EXPECT_GE(ink.right - ink.left, 24);
        EXPECT_GE(ink.bottom - ink.top, 20);
        DestroyIcon(icon);  // ignored for shared icons
        EXPECT_TRUE(DrawIcon(canvas.dc(), 0, 0, icon));
    }
    EXPECT_EQ(LoadIcon(0, MAKEINTRESOURCE(1)), 0);
}

}  // namespace

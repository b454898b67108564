/*
 * Checks the decoding of device-independent bitmaps and icon files, and the bitmaps and icons made
 * from them, against images built byte by byte in memory. The little-endian writers feed a header
 * builder, on which the DIB builder adds pixel rows; the icon builder wraps such DIBs with masks
 * and a directory. Each test computes its expected colours from the same palette or pixel function
 * that made the input, so a change to a builder moves both sides together. Run-length data and
 * damaged input are written by hand, and the icon tests also draw onto a canvas and read pixels
 * back.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "gdi/dib.h"
#include "gdi/icons.h"
#include "gdi_test_support.h"
#include "win16.h"

namespace {

using Bytes = std::vector<uint8_t>;

void Put16(Bytes& b, uint16_t v) {
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
}
// Low word first, and Put16 puts the low byte first, so the field is little-endian whatever the
// host's byte order: 40 becomes 28 00 00 00 in hex.
void Put32(Bytes& b, uint32_t v) {
    Put16(b, static_cast<uint16_t>(v));
    Put16(b, static_cast<uint16_t>(v >> 16));
}

// A BITMAPINFOHEADER and colour table (pixels 0x00RRGGBB).
Bytes InfoHeader(int width, int height, int bpp, const std::vector<uint32_t>& palette,
                 uint32_t compression = 0) {
    Bytes b;
    Put32(b, 40);
    Put32(b, static_cast<uint32_t>(width));
    // A negative height marks rows stored top first; the cast keeps its two's complement bits, so
    // -3 is written as 0xFFFFFFFD.
    Put32(b, static_cast<uint32_t>(height));
    Put16(b, 1);
    Put16(b, static_cast<uint16_t>(bpp));
    Put32(b, compression);
    for (int i = 0; i < 3; ++i) Put32(b, 0);   // image size, resolution
    // The table may be shorter than the depth allows, and this count tells the decoder where the
    // pixels begin: five colours at 8 bits put them at 40 + 5 * 4 = 60.
    Put32(b, static_cast<uint32_t>(palette.size()));   // colours used
    Put32(b, 0);
    // Table entries are stored blue, green, red and a zero byte, the reverse of how 0x00RRGGBB
    // reads.
    for (uint32_t p : palette) {
        b.push_back(static_cast<uint8_t>(p));
        b.push_back(static_cast<uint8_t>(p >> 8));
        b.push_back(static_cast<uint8_t>(p >> 16));
        b.push_back(0);
    }
    return b;
}

// A packed DIB whose pixel (x, y), counted from the top, is `value(x, y)`: a colour index, or
// the colour itself at 24 bits.
Bytes MakeDib(int width, int height, int bpp, const std::vector<uint32_t>& palette,
              const std::function<uint32_t(int, int)>& value, bool topDown) {
    Bytes b = InfoHeader(width, topDown ? -height : height, bpp, palette);
    // Rows are padded to whole 32-bit words. At width 5, 8 bits gives (40 + 31) / 32 * 4 = 8
    // bytes, and 24 bits gives (120 + 31) / 32 * 4 = 16, of which 15 hold pixels.
    const size_t stride = (static_cast<size_t>(width) * bpp + 31) / 32 * 4;
    for (int stored = 0; stored < height; ++stored) {
        // Bottom-up files store the last row first: with height 3, stored row 0 is y = 2. `value`
        // is asked in top-down coordinates either way.
        const int y = topDown ? stored : height - 1 - stored;
        Bytes row(stride, 0);
        for (int x = 0; x < width; ++x) {
            const uint32_t v = value(x, y);
            switch (bpp) {
            // The leftmost pixel takes the highest bit, and at 4 bits the high nibble. Pixels
            // sharing a byte are ORed in, which relies on the row starting at zero.
            case 1: row[x / 8] |= static_cast<uint8_t>((v & 1) << (7 - x % 8)); break;
            case 4: row[x / 2] |= static_cast<uint8_t>((v & 0xF) << (x % 2 ? 0 : 4)); break;
            case 8: row[x] = static_cast<uint8_t>(v); break;
            case 24:
                row[3 * x] = static_cast<uint8_t>(v);
                row[3 * x + 1] = static_cast<uint8_t>(v >> 8);
                row[3 * x + 2] = static_cast<uint8_t>(v >> 16);
                break;
            }
        }
        b.insert(b.end(), row.begin(), row.end());
    }
    return b;
}

// Gives n distinct colours for n up to 256: 37 is odd, so the blue byte alone differs for each
// index. Entry 0 is black and entry 1 is 0x100000 + 0x700 + 37 = 0x100725, which the icon test
// spells out as RGB(0x10, 0x07, 37).
std::vector<uint32_t> Palette(int n) {
    std::vector<uint32_t> p;
    for (int i = 0; i < n; ++i) p.push_back(static_cast<uint32_t>(0x100000 * (i % 16) + 0x000700 * i + (i * 37 % 256)));
    return p;
}

TEST(Dib, DecodesEveryDepthInBothRowOrders) {
    constexpr int kWidth = 5, kHeight = 3;   // odd width: rows carry padding
    for (int bpp : {1, 4, 8, 24}) {
        for (bool topDown : {false, true}) {
            SCOPED_TRACE(testing::Message() << bpp << " bits, top-down " << topDown);
            const std::vector<uint32_t> palette = bpp <= 8 ? Palette(1 << bpp) : std::vector<uint32_t>{};
            auto index = [&](int x, int y) -> uint32_t {
                // No channel overflows into the next within this picture: the largest value, at x
                // = 4, y = 2, is 0x050A0F + 0x600000 = 0x650A0F.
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
                    // Decoded pixels are colours, not indices, top row first and without row
                    // padding, whichever order the file used.
                    const uint32_t want = bpp == 24 ? index(x, y) : palette[index(x, y)];
                    ASSERT_EQ(decoded->pixels[static_cast<size_t>(y) * kWidth + x], want) << x << "," << y;
                }
            }
        }
    }
}

TEST(Dib, BitmapFromADibHasItsSizeAndPixels) {
    const std::vector<uint32_t> palette = {0x000000, 0x800000, 0x008000, 0xFFFF00};
    // Blocks of 10 by 10 pixels cycle through the four colours: (15, 0) has index 1 + 0 = 1, dark
    // red, and (35, 5) has 3 + 0 = 3, yellow. Width 58 needs 29 bytes a row, padded to 32.
    const Bytes dib = MakeDib(58, 41, 4, palette, [](int x, int y) { return static_cast<uint32_t>((x / 10 + y / 10) % 4); }, false);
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
    EXPECT_EQ(GetPixel(dc, 35, 5), RGB(0xFF, 0xFF, 0));
    // The bitmap must be out of the device context before DeleteObject, since GDI does not delete
    // a bitmap that is still selected.
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(bitmap);

    // A black-and-white 1-bit DIB becomes a monochrome bitmap.
    HBITMAP mono = dw::gdi::CreateBitmapFromDib(
        MakeDib(3, 3, 1, {0x000000, 0xFFFFFF}, [](int x, int) { return static_cast<uint32_t>(x & 1); }, false));
    GetObject(mono, sizeof bm, &bm);
    EXPECT_EQ(bm.bmBitsPixel, 1);
    DeleteObject(mono);
}

TEST(Dib, DecodesRunLengthEncodedBits) {
    const std::vector<uint32_t> palette = {0x000000, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF};
    // RLE8, 6x2, bottom row first: a run, a literal run with its pad byte, end of line; then a
    // run, a move right by one, a run, end of bitmap.
    Bytes rle8 = InfoHeader(6, 2, 8, palette, 1);
    // Traced: 3,1 is three pixels of index 1; 0,3 announces the literals 2,3,1 and a pad byte that
    // keeps the data 16-bit aligned; 0,0 ends the line. Then 2,2 is two of index 2; 0,2,1,0 moves
    // one right and no rows up; 3,3 is three of index 3; 0,1 ends the picture.
    for (uint8_t b : {3, 1, 0, 3, 2, 3, 1, 0, 0, 0, 2, 2, 0, 2, 1, 0, 3, 3, 0, 1}) rle8.push_back(b);
    auto d8 = dw::gdi::DecodeDib(rle8);
    ASSERT_TRUE(d8);
    // The top row comes first here, so these six are the second encoded line. Its third pixel,
    // jumped over by the move, is expected as black.
    const std::vector<uint32_t> want8 = {0x00FF00, 0x00FF00, 0x000000, 0x0000FF, 0x0000FF, 0x0000FF,
                                         0xFF0000, 0xFF0000, 0xFF0000, 0x00FF00, 0x0000FF, 0xFF0000};
    EXPECT_EQ(d8->pixels, want8);

    // RLE4, 5x2: runs alternate the two nibbles; a literal of three nibbles.
    Bytes rle4 = InfoHeader(5, 2, 4, palette, 2);
    // The run 5,0x12 gives indices 1,2,1,2,1. The literal 0,3 takes 3,1,2 from 0x31,0x20 and
    // ignores the last nibble; its two bytes are already an even count, so no pad follows.
    for (uint8_t b : {5, 0x12, 0, 0, 0, 3, 0x31, 0x20, 2, 0x44, 0, 1}) rle4.push_back(b);
    auto d4 = dw::gdi::DecodeDib(rle4);
    ASSERT_TRUE(d4);
    const std::vector<uint32_t> want4 = {0x0000FF, 0xFF0000, 0x00FF00, 0xFFFFFF, 0xFFFFFF,
                                         0xFF0000, 0x00FF00, 0xFF0000, 0x00FF00, 0xFF0000};
    EXPECT_EQ(d4->pixels, want4);

    // Runs that go past the picture are cut, not written outside it.
    Bytes wild = InfoHeader(2, 1, 8, palette, 1);
    // The picture is 2 by 1: the first run claims 255 pixels, then the move by 200,200 leaves it
    // in both directions before nine more. Decoding must still succeed, not reject the file.
    for (uint8_t b : {255, 1, 0, 2, 200, 200, 9, 2, 0, 1}) wild.push_back(b);
    ASSERT_TRUE(dw::gdi::DecodeDib(wild));
}

TEST(Dib, RejectsMalformedBitmaps) {
    // 40 bytes of header, 1024 of table and 16 of pixels make 1080, so dropping one byte cuts the
    // last row, while keeping 100 leaves only 15 of the 256 table entries.
    const Bytes good = MakeDib(4, 4, 8, Palette(256), [](int x, int) { return static_cast<uint32_t>(x); }, false);
    ASSERT_TRUE(dw::gdi::DecodeDib(good));
    EXPECT_FALSE(dw::gdi::DecodeDib(Bytes(good.begin(), good.end() - 1)));        // bits cut short
    EXPECT_FALSE(dw::gdi::DecodeDib(Bytes(good.begin(), good.begin() + 100)));    // table cut short
    EXPECT_FALSE(dw::gdi::DecodeDib(Bytes{}));
    EXPECT_FALSE(dw::gdi::DecodeDib(InfoHeader(4, 4, 7, {})));                    // no such depth
    EXPECT_FALSE(dw::gdi::DecodeDib(InfoHeader(0, 4, 24, {})));                   // no width
    EXPECT_FALSE(dw::gdi::DecodeDib(InfoHeader(100000, 4, 24, {})));              // too wide
    EXPECT_FALSE(dw::gdi::DecodeDib(InfoHeader(4, 4, 24, {}, 1)));                // RLE8 needs 8 bits
    Bytes badSize = good;
    // Changes only the low byte of the header's size field, from 40 to 20; everything after it
    // stays as in the good bitmap.
    badSize[0] = 20;                                                             // unknown header
    EXPECT_FALSE(dw::gdi::DecodeDib(badSize));
    EXPECT_EQ(dw::gdi::CreateBitmapFromDib(badSize), 0);
}

// An .ico file: directory, entries, then each image as a DIB of twice the height followed by
// its 1-bit AND mask.
Bytes IconFile(const std::vector<std::pair<int, int>>& images /* size, bits */) {
    Bytes dir;
    Put16(dir, 0);
    Put16(dir, 1);
    Put16(dir, static_cast<uint16_t>(images.size()));
    std::vector<Bytes> bodies;
    for (auto [size, bits] : images) {
        const std::vector<uint32_t> palette = bits == 1 ? std::vector<uint32_t>{0x000000, 0xFFFFFF} : Palette(16);
        // The left half has index 0 and the right half index 1, so a test can tell the halves
        // apart by colour as well as by mask.
        Bytes body = MakeDib(size, size, bits, palette,
                             [size](int x, int) { return x < size / 2 ? 0u : 1u; }, false);
        // MakeDib wrote the height; an icon header counts image and mask rows.
        const uint32_t doubled = static_cast<uint32_t>(2 * size);
        // The height field is at offset 8, after the header size and the width. For a 32-pixel
        // icon it becomes 64.
        for (int i = 0; i < 4; ++i) body[8 + i] = static_cast<uint8_t>(doubled >> (8 * i));
        const size_t maskStride = (static_cast<size_t>(size) + 31) / 32 * 4;
        for (int y = 0; y < size; ++y) {
            Bytes row(maskStride, 0);
            // A set mask bit means see-through, leftmost pixel in the highest bit. At size 16 each
            // row is FF 00 and two pad bytes; as all rows are alike, their order does not matter.
            for (int x = 0; x < size / 2; ++x) row[x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));   // left half see-through
            body.insert(body.end(), row.begin(), row.end());
        }
        bodies.push_back(body);
    }
    // Image offsets count from the start of the file, past the 6-byte directory and 16 bytes per
    // entry: with four images the first body is at 70. Bodies must be appended in entry order for
    // these to hold.
    size_t offset = 6 + 16 * images.size();
    Bytes out = dir;
    for (size_t i = 0; i < images.size(); ++i) {
        const auto [size, bits] = images[i];
        out.push_back(static_cast<uint8_t>(size));
        out.push_back(static_cast<uint8_t>(size));
        out.push_back(static_cast<uint8_t>(bits == 4 ? 16 : bits == 1 ? 2 : 0));
        out.push_back(0);
        Put16(out, 1);
        Put16(out, static_cast<uint16_t>(bits));
        Put32(out, static_cast<uint32_t>(bodies[i].size()));
        Put32(out, static_cast<uint32_t>(offset));
        offset += bodies[i].size();
    }
    for (const Bytes& b : bodies) out.insert(out.end(), b.begin(), b.end());
    return out;
}

TEST(Icons, PicksThe32By32SixteenColourImageAndHonoursItsMask) {
    // The wanted image is third, behind one of the same size with fewer colours and before a
    // larger one, so neither position nor size alone finds it.
    auto icon = dw::gdi::DecodeIconFile(IconFile({{16, 4}, {32, 1}, {32, 4}, {48, 4}}));
    ASSERT_TRUE(icon);
    EXPECT_EQ(icon->width, 32);
    EXPECT_EQ(icon->height, 32);
    EXPECT_EQ(icon->pixels[20], Palette(16)[1]);   // right half: colour 1 of the 16
    EXPECT_EQ(icon->mask[0], 1);
    EXPECT_EQ(icon->mask[31], 0);

    // Drawn, the see-through half shows the background.
    gditest::ColorDc canvas(40, 40, RGB(0, 0, 255));
    // The decoded icon is moved from here, so checks of its fields have to come before this line.
    HICON h = dw::gdi::MakeIcon(std::move(*icon), false);
    EXPECT_TRUE(DrawIcon(canvas.dc(), 4, 4, h));
    // Drawn at 4,4 the icon covers 4 to 35: canvas x 5 is icon column 1, in the see-through half,
    // x 30 is column 26, in the coloured half, and 37 lies outside.
    EXPECT_EQ(canvas.at(5, 10), RGB(0, 0, 255));
    EXPECT_EQ(canvas.at(30, 10), RGB(0x10, 0x07, 37));   // colour 1 of the fixture's palette
    EXPECT_EQ(canvas.at(37, 10), RGB(0, 0, 255));         // past the icon
    EXPECT_TRUE(DestroyIcon(h));
    EXPECT_FALSE(DrawIcon(canvas.dc(), 0, 0, h));

    // With no 32 by 32 image in the file, the one there is gets used.
    auto only = dw::gdi::DecodeIconFile(IconFile({{16, 1}}));
    ASSERT_TRUE(only);
    EXPECT_EQ(only->width, 16);
    // The directory promises five images, but the file ends right after the count.
    EXPECT_FALSE(dw::gdi::DecodeIconFile(Bytes{0, 0, 1, 0, 5, 0}));   // entries missing
}

TEST(Icons, SystemIconsAreDrawnSharedAndSeeThroughAtTheCorners) {
    for (LPCSTR id : {IDI_APPLICATION, IDI_HAND, IDI_QUESTION, IDI_EXCLAMATION, IDI_ASTERISK}) {
        const HICON icon = LoadIcon(0, id);
        ASSERT_NE(icon, 0);
        EXPECT_EQ(LoadIcon(0, id), icon);   // the same icon each time
        gditest::ColorDc canvas(32, 32, RGB(0, 128, 128));
        EXPECT_TRUE(DrawIcon(canvas.dc(), 0, 0, icon));
        EXPECT_EQ(canvas.at(0, 0), RGB(0, 128, 128));
        // Ink is what differs from the background. The limits are minimums, so the artwork may
        // change as long as it fills most of the 32 by 32 square.
        const RECT ink = canvas.inkBounds(RGB(0, 128, 128));
        EXPECT_GE(ink.right - ink.left, 24);
        EXPECT_GE(ink.bottom - ink.top, 20);
        DestroyIcon(icon);   // ignored for shared icons
        EXPECT_TRUE(DrawIcon(canvas.dc(), 0, 0, icon));
    }
    // An identifier that names no system icon gives a null handle, not a default icon.
    EXPECT_EQ(LoadIcon(0, MAKEINTRESOURCE(1)), 0);
}

}  // namespace

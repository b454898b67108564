// Device-independent bitmaps as bitmap resources store them: a BMP file without its 14-byte
// file header (a BITMAPINFOHEADER or BITMAPCOREHEADER, the colour table, then the bits).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "win16/types.h"

namespace dw::gdi {

struct DibHeader {
    int width = 0;
    int height = 0;  // rows, always positive
    bool topDown = false;
    int bitsPerPixel = 0;
    uint32_t compression = 0;       // 0 none, 1 RLE8, 2 RLE4, 3 bit fields
    uint32_t masks[3] = {0, 0, 0};  // red, green, blue for bit fields
    std::vector<uint32_t> palette;  // pixels (0x00RRGGBB)
    size_t bitsOffset = 0;          // where the bits start
    size_t stride() const { return (static_cast<size_t>(width) * bitsPerPixel + 31) / 32 * 4; }
};

struct DecodedDib {
    int width = 0;
    int height = 0;
    int bitsPerPixel = 0;
    bool monochrome = false;       // 1 bit per pixel with a black and white colour table
    std::vector<uint32_t> pixels;  // top row first, 0x00RRGGBB
};

// Reads the header and colour table; nullopt when they are malformed or not supported.
// `rowsOverride` replaces the header's row count (an icon image's header counts its mask too).
std::optional<DibHeader> ParseDibHeader(std::span<const uint8_t> bytes, int rowsOverride = 0);
// Reads the pixels of `header` from `bytes` starting at `offset`, top row first; false when
// the bits are short or malformed.
bool ReadDibPixels(const DibHeader& header, std::span<const uint8_t> bytes, size_t offset,
                   std::vector<uint32_t>& pixels);
// Decodes a packed DIB: 1, 4, 8, 16, 24 or 32 bits per pixel, bottom-up or top-down, RLE4 and
// RLE8 compressed or not.
std::optional<DecodedDib> DecodeDib(std::span<const uint8_t> bytes);
// A bitmap made from a packed DIB; 0 when it cannot be decoded.
HBITMAP CreateBitmapFromDib(std::span<const uint8_t> bytes);

}  // namespace dw::gdi

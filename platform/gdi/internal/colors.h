// Conversions between COLORREF (0x00BBGGRR) and surface pixels (0x00RRGGBB), and the mapping
// of colours onto a monochrome bitmap.
#pragma once

#include <cstdint>

#include "win16/types.h"

namespace dw::gdi {

constexpr COLORREF CLR_INVALID_VALUE = 0xFFFFFFFF;

constexpr uint32_t ToPixel(COLORREF c) { return ((c & 0xFFu) << 16) | (c & 0xFF00u) | ((c >> 16) & 0xFFu); }

constexpr COLORREF ToColorRef(uint32_t pixel) {
    return ((pixel & 0xFFu) << 16) | (pixel & 0xFF00u) | ((pixel >> 16) & 0xFFu);
}

constexpr uint32_t kBlackPixel = 0x000000;
constexpr uint32_t kWhitePixel = 0xFFFFFF;

// A monochrome bitmap holds only black and white: light colours become white.
constexpr uint32_t ToMonochrome(uint32_t pixel) {
    const unsigned sum = ((pixel >> 16) & 0xFF) + ((pixel >> 8) & 0xFF) + (pixel & 0xFF);
    return sum >= 384 ? kWhitePixel : kBlackPixel;
}

}  // namespace dw::gdi

namespace dw::gdi {

// The 16 colours of the VGA display, as pixels, in the order of a 4-bit colour index.
inline constexpr uint32_t kVgaPalette[16] = {0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080,
                                             0x008080, 0xC0C0C0, 0x808080, 0xFF0000, 0x00FF00, 0xFFFF00,
                                             0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};

}  // namespace dw::gdi

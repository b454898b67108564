// Ternary raster operations: the low byte of a ROP code's high word says, for each of the
// eight combinations of a pattern, source and destination bit, what the result bit is.
#pragma once

#include <cstdint>

#include "platform/gdi/internal/canvas.h"

namespace dw::gdi {

constexpr uint8_t RopIndex(DWORD rop) { return static_cast<uint8_t>((rop >> 16) & 0xFF); }
constexpr bool RopUsesSource(uint8_t index) { return (((index >> 2) ^ index) & 0x33) != 0; }
constexpr bool RopUsesPattern(uint8_t index) { return (((index >> 4) ^ index) & 0x0F) != 0; }

// One pixel: pattern P, source S, destination D.
constexpr uint32_t ApplyRop(uint8_t index, uint32_t p, uint32_t s, uint32_t d) {
    uint32_t result = 0;
    for (int i = 0; i < 8; ++i) {
        if ((index >> i) & 1) {
            result |= ((i & 4) ? p : ~p) & ((i & 2) ? s : ~s) & ((i & 1) ? d : ~d);
        }
    }
    return result & 0xFFFFFF;
}

// A row of `count` pixels; `source` may be null when the operation does not use it.
void ApplyRopRow(uint8_t index, uint32_t pattern, const uint32_t* source, uint32_t* dest, int count);

// Applies a pattern-and-destination operation over a rectangle in DC coordinates, clipped.
void PatternFill(Canvas& canvas, const Rect& dcRect, uint8_t index, uint32_t pattern);

}  // namespace dw::gdi

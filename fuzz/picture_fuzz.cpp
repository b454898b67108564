// Decoding of packed DIBs (bitmap resources) and .ico files (icon resources): any bytes give an
// image of consistent size or nothing.
#include <cstdint>
#include <span>

#include "platform/gdi/dib.h"
#include "platform/gdi/icons.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::span<const uint8_t> bytes(data, size);
    if (const auto dib = dw::gdi::DecodeDib(bytes)) {
        if (dib->width <= 0 || dib->height <= 0) __builtin_trap();
        if (dib->pixels.size() != static_cast<size_t>(dib->width) * static_cast<size_t>(dib->height)) __builtin_trap();
    }
    if (const auto icon = dw::gdi::DecodeIconFile(bytes)) {
        const size_t area = static_cast<size_t>(icon->width) * static_cast<size_t>(icon->height);
        if (icon->width <= 0 || icon->height <= 0 || icon->pixels.size() != area) __builtin_trap();
    }
    return 0;
}

// Bitmap and icon bytes built by the tests: packed DIBs as bitmap resources hold them and
// whole .ico files.
#pragma once

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace gditest {

using Bytes = std::vector<uint8_t>;

inline void Put16(Bytes& b, uint16_t v) {
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
}
inline void Put32(Bytes& b, uint32_t v) {
    Put16(b, static_cast<uint16_t>(v));
    Put16(b, static_cast<uint16_t>(v >> 16));
}

// A BITMAPINFOHEADER and colour table (pixels 0x00RRGGBB).
inline Bytes InfoHeader(int width, int height, int bpp, const std::vector<uint32_t>& palette,
                        uint32_t compression = 0) {
    Bytes b;
    Put32(b, 40);
    Put32(b, static_cast<uint32_t>(width));
    Put32(b, static_cast<uint32_t>(height));
    Put16(b, 1);
    Put16(b, static_cast<uint16_t>(bpp));
    Put32(b, compression);
    for (int i = 0; i < 3; ++i) Put32(b, 0);          // image size, resolution
    Put32(b, static_cast<uint32_t>(palette.size()));  // colours used
    Put32(b, 0);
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
inline Bytes MakeDib(int width, int height, int bpp, const std::vector<uint32_t>& palette,
                     const std::function<uint32_t(int, int)>& value, bool topDown) {
    Bytes b = InfoHeader(width, topDown ? -height : height, bpp, palette);
    const size_t stride = (static_cast<size_t>(width) * bpp + 31) / 32 * 4;
    for (int stored = 0; stored < height; ++stored) {
        const int y = topDown ? stored : height - 1 - stored;
        Bytes row(stride, 0);
        for (int x = 0; x < width; ++x) {
            const uint32_t v = value(x, y);
            switch (bpp) {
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

inline std::vector<uint32_t> Palette(int n) {
    std::vector<uint32_t> p;
    for (int i = 0; i < n; ++i) p.push_back(static_cast<uint32_t>(0x100000 * (i % 16) + 0x000700 * i + (i * 37 % 256)));
    return p;
}

// An .ico file: directory, entries, then each image as a DIB of twice the height followed by
// its 1-bit AND mask.
inline Bytes IconFile(const std::vector<std::pair<int, int>>& images /* size, bits */) {
    Bytes dir;
    Put16(dir, 0);
    Put16(dir, 1);
    Put16(dir, static_cast<uint16_t>(images.size()));
    std::vector<Bytes> bodies;
    for (const auto& image : images) {
        // Named copies rather than a structured binding: a lambda below captures the size.
        const int size = image.first, bits = image.second;
        const std::vector<uint32_t> palette = bits == 1 ? std::vector<uint32_t>{0x000000, 0xFFFFFF} : Palette(16);
        Bytes body = MakeDib(
            size, size, bits, palette, [size](int x, int) { return x < size / 2 ? 0u : 1u; }, false);
        // MakeDib wrote the height; an icon header counts image and mask rows.
        const uint32_t doubled = static_cast<uint32_t>(2 * size);
        for (int i = 0; i < 4; ++i) body[8 + i] = static_cast<uint8_t>(doubled >> (8 * i));
        const size_t maskStride = (static_cast<size_t>(size) + 31) / 32 * 4;
        for (int y = 0; y < size; ++y) {
            Bytes row(maskStride, 0);
            for (int x = 0; x < size / 2; ++x)
                row[x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));  // left half see-through
            body.insert(body.end(), row.begin(), row.end());
        }
        bodies.push_back(body);
    }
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

}  // namespace gditest

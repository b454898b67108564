/*
 * Builds a complete 4-bit .bmp or .ico image in a byte buffer, then writes it to disk in one go.
 * Both writers work out the sizes first, because the headers in front of the pixels must already
 * state them, and then append header, palette and pixel rows in that fixed order. A pixel is
 * stored as its colour's number, an index into the palette written before it, so colours must stay
 * below 16 and in palette order.
 */
#include "image_files.h"

#include <cstdint>
#include <fstream>
#include <stdexcept>

namespace dw::paint {

namespace {

class Bytes {
public:
    void U8(uint32_t v) { data_.push_back(static_cast<char>(v & 0xFF)); }
    // Low byte first, whatever the host's byte order: U32(0x12345678) appends 78 56 34 12.
    void U16(uint32_t v) {
        U8(v);
        U8(v >> 8);
    }
    void U32(uint32_t v) {
        U16(v & 0xFFFF);
        U16(v >> 16);
    }
    const std::vector<char>& Data() const { return data_; }

private:
    std::vector<char> data_;
};

// Bytes in a row, rounded up to a multiple of four: 21 pixels of 4 bits are 84 bits, (84 + 31) /
// 32 = 3 words, so 12 bytes.
uint32_t Stride(int width, int bits) { return static_cast<uint32_t>(((width * bits + 31) / 32) * 4); }

// BITMAPINFOHEADER, with `height` as the header must give it.
void InfoHeader(Bytes& out, int width, int height, uint32_t imageSize) {
    out.U32(40);
    out.U32(static_cast<uint32_t>(width));
    out.U32(static_cast<uint32_t>(height));
    out.U16(1);
    out.U16(4);
    out.U32(0);
    out.U32(imageSize);
    out.U32(0);
    out.U32(0);
    out.U32(16);
    out.U32(0);
}

void Palette(Bytes& out) {
    for (const Rgb& c : kPalette) {
        out.U8(c.b);
        out.U8(c.g);
        out.U8(c.r);
        out.U8(0);
    }
}

void FourBitRows(Bytes& out, const Canvas& picture) {
    const uint32_t stride = Stride(picture.Width(), 4);
    for (int y = picture.Height() - 1; y >= 0; --y) {
        uint32_t written = 0;
        for (int x = 0; x < picture.Width(); x += 2) {
            const uint32_t hi = picture.At(x, y);
            // An odd width leaves the last low nibble without a pixel; it is written as 0.
            const uint32_t lo = x + 1 < picture.Width() ? picture.At(x + 1, y) : 0;
            out.U8((hi << 4) | lo);
            ++written;
        }
        for (; written < stride; ++written) out.U8(0);
    }
}

void Save(const std::filesystem::path& path, const Bytes& bytes) {
    // A file that cannot be opened leaves the stream failed, so the check after the write reports
    // that too.
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(bytes.Data().data(), static_cast<std::streamsize>(bytes.Data().size()));
    if (!file) throw std::runtime_error("cannot write " + path.string());
}

}  // namespace

void WriteBitmapFile(const std::filesystem::path& path, const Canvas& picture) {
    const uint32_t imageSize = Stride(picture.Width(), 4) * static_cast<uint32_t>(picture.Height());
    const uint32_t offBits = 14 + 40 + 16 * 4;
    Bytes out;
    out.U8('B');
    out.U8('M');
    out.U32(offBits + imageSize);
    out.U32(0);
    out.U32(offBits);
    InfoHeader(out, picture.Width(), picture.Height(), imageSize);
    Palette(out);
    FourBitRows(out, picture);
    Save(path, out);
}

void WriteIconFile(const std::filesystem::path& path, const Canvas& picture, const std::vector<bool>& transparent) {
    const int w = picture.Width(), h = picture.Height();
    const uint32_t xorSize = Stride(w, 4) * static_cast<uint32_t>(h);
    const uint32_t andStride = Stride(w, 1);
    const uint32_t andSize = andStride * static_cast<uint32_t>(h);
    // For 32 by 32 this is 40 + 64 + 512 + 128 = 744 bytes.
    const uint32_t imageSize = 40 + 16 * 4 + xorSize + andSize;

    Bytes out;
    out.U16(0);  // ICONDIR
    out.U16(1);
    out.U16(1);
    out.U8(static_cast<uint32_t>(w));  // ICONDIRENTRY
    out.U8(static_cast<uint32_t>(h));
    out.U8(16);
    out.U8(0);
    out.U16(1);
    out.U16(4);
    out.U32(imageSize);
    out.U32(6 + 16);
    // The image: its header gives the height of colour and mask together.
    InfoHeader(out, w, 2 * h, xorSize + andSize);
    Palette(out);
    Canvas colours = picture;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // Windows XORs the colour with the screen where the mask is set, so only black leaves
            // the screen unchanged there.
            if (transparent[static_cast<size_t>(y * w + x)]) colours.Plot(x, y, Black);
        }
    }
    FourBitRows(out, colours);
    for (int y = h - 1; y >= 0; --y) {
        for (uint32_t byte = 0; byte < andStride; ++byte) {
            uint32_t bits = 0;
            for (int bit = 0; bit < 8; ++bit) {
                const int x = static_cast<int>(byte) * 8 + bit;
                if (x < w && transparent[static_cast<size_t>(y * w + x)]) bits |= 0x80u >> bit;
            }
            out.U8(bits);
        }
    }
    Save(path, out);
}

}  // namespace dw::paint

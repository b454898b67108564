/*
 * Decodes a Windows device-independent bitmap held in memory into 0x00RRGGBB pixels, top row first
 * whatever the stored order. The header is parsed and checked first, and the resulting DibHeader
 * with its masks and palette then steers the reading of the pixels, either run-length encoded or
 * in rows of fixed stride. DecodeDib joins the two steps, and CreateBitmapFromDib copies the
 * result into a new bitmap object. Bad input ends in an empty optional, false or a zero handle.
 */
#include "platform/gdi/dib.h"

#include <algorithm>
#include <bit>

#include "platform/gdi/internal/colors.h"
#include "platform/gdi/object_table.h"

namespace dw::gdi {
namespace {

constexpr int kMaxSide = 0x7FFF;
// No resource bitmap comes near this; a header that claims more is not believed.
constexpr long kMaxPixels = 16L * 1024 * 1024;
constexpr uint32_t kCoreHeaderSize = 12;
constexpr uint32_t kInfoHeaderSize = 40;

// Little-endian access to the bytes. The number readers do not check bounds, so callers must first
// test the range with has.
class Reader {
public:
    explicit Reader(std::span<const uint8_t> bytes) : bytes_(bytes) {}
    // Subtracting after the first test avoids offset + n, which could wrap around for huge values.
    bool has(size_t offset, size_t n) const { return offset <= bytes_.size() && n <= bytes_.size() - offset; }
    uint8_t u8(size_t at) const { return bytes_[at]; }
    uint16_t u16(size_t at) const { return static_cast<uint16_t>(bytes_[at] | (bytes_[at + 1] << 8)); }
    uint32_t u32(size_t at) const { return u16(at) | (static_cast<uint32_t>(u16(at + 2)) << 16); }
    int32_t i32(size_t at) const { return static_cast<int32_t>(u32(at)); }

private:
    std::span<const uint8_t> bytes_;
};

uint32_t PaletteAt(const DibHeader& h, unsigned index) {
    // A colour table may be shorter than the depth allows: with 10 entries, index 12 gives black
    // instead of a read past the end.
    return index < h.palette.size() ? h.palette[index] : kBlackPixel;
}

// A colour from a bit-field value: each channel scaled to 8 bits.
uint32_t FromMasks(const DibHeader& h, uint32_t value) {
    uint32_t out = 0;
    for (int c = 0; c < 3; ++c) {
        const uint32_t mask = h.masks[c];
        uint32_t channel = 0;
        if (mask) {
            const int shift = std::countr_zero(mask);
            const int bits = std::popcount(mask);
            const uint32_t v = (value & mask) >> shift;
            const uint32_t max = (bits >= 32) ? 0xFFFFFFFFu : ((1u << bits) - 1);
            // Adding half of max rounds to the nearest value: a 5-bit 16 becomes (16 * 255 + 15) /
            // 31 = 132. The 64-bit product keeps wide masks from overflowing.
            channel = max ? static_cast<uint32_t>((static_cast<uint64_t>(v) * 255 + max / 2) / max) : 0;
        }
        out |= channel << (16 - 8 * c);
    }
    return out;
}

uint32_t PixelAt(const DibHeader& h, Reader& r, size_t row, int x) {
    switch (h.bitsPerPixel) {
    // The leftmost pixel sits in the highest bit: x 10 is byte 1, shifted right by 5.
    case 1: return PaletteAt(h, (r.u8(row + (x >> 3)) >> (7 - (x & 7))) & 1);
    case 4: return PaletteAt(h, (r.u8(row + (x >> 1)) >> ((x & 1) ? 0 : 4)) & 0xF);
    case 8: return PaletteAt(h, r.u8(row + x));
    case 16: return FromMasks(h, r.u16(row + 2 * static_cast<size_t>(x)));
    case 24: {
        const size_t at = row + 3 * static_cast<size_t>(x);
        // The bytes are stored blue, green, red.
        return (uint32_t{r.u8(at + 2)} << 16) | (uint32_t{r.u8(at + 1)} << 8) | r.u8(at);
    }
    default:
        return h.compression == 3 ? FromMasks(h, r.u32(row + 4 * static_cast<size_t>(x)))
                                  : (r.u32(row + 4 * static_cast<size_t>(x)) & 0xFFFFFF);
    }
}

// Run-length encoded bits (bottom-up): a count and a value, or an escape (0 and a code):
// 0 end of line, 1 end of bitmap, 2 move right and up, 3 and more a literal run.
bool ReadRle(const DibHeader& h, Reader& r, size_t at, size_t end, std::vector<uint32_t>& px) {
    const bool four = h.compression == 2;
    // Pixels that the escapes jump over are never written, so they keep palette entry 0.
    std::fill(px.begin(), px.end(), PaletteAt(h, 0));
    int x = 0, y = 0;  // y counts rows from the bottom
    auto put = [&](unsigned index) {
        // Pixels outside the bitmap are dropped but x still advances, so a run that is too long
        // does not wrap into the next row.
        if (x < h.width && y < h.height) {
            px[static_cast<size_t>(h.height - 1 - y) * h.width + x] = PaletteAt(h, index);
        }
        ++x;
    };
    while (at + 2 <= end) {
        const unsigned count = r.u8(at), value = r.u8(at + 1);
        at += 2;
        if (count > 0) {
            // A 4-bit run alternates the two halves of its value: count 5 with value 0x12 gives 1,
            // 2, 1, 2, 1.
            for (unsigned i = 0; i < count; ++i) put(four ? ((i & 1) ? value & 0xF : value >> 4) : value);
            continue;
        }
        switch (value) {
        case 0: x = 0, ++y; break;
        case 1: return true;
        case 2:
            if (at + 2 > end) return false;
            x += r.u8(at), y += r.u8(at + 1);
            at += 2;
            break;
        default: {
            // Two 4-bit pixels share a byte, so 5 literal pixels take 3 bytes, and the padding
            // below moves on by 4.
            const size_t bytes = four ? (value + 1) / 2 : value;
            if (at + bytes > end) return false;
            for (unsigned i = 0; i < value; ++i) {
                const unsigned b = r.u8(at + (four ? i / 2 : i));
                put(four ? ((i & 1) ? b & 0xF : b >> 4) : b);
            }
            at += (bytes + 1) & ~size_t{1};  // literal runs end on a 16-bit boundary
        }
        }
        // Once y has passed the top row nothing more can be stored, so the remaining bytes are
        // ignored.
        if (y >= h.height) return true;
    }
    return true;  // bits that end without the end-of-bitmap code keep what was decoded
}

}  // namespace

std::optional<DibHeader> ParseDibHeader(std::span<const uint8_t> bytes, int rowsOverride) {
    Reader r(bytes);
    if (!r.has(0, 4)) return std::nullopt;
    const uint32_t headerSize = r.u32(0);
    DibHeader h;
    size_t entrySize = 4;
    int planes = 0;
    uint32_t colorsUsed = 0;
    if (headerSize == kCoreHeaderSize) {
        if (!r.has(0, kCoreHeaderSize)) return std::nullopt;
        h.width = r.u16(4);
        h.height = r.u16(6);
        planes = r.u16(8);
        h.bitsPerPixel = r.u16(10);
        // Colour entries after the short core header have three bytes, without the fourth filler
        // byte of later headers.
        entrySize = 3;
    } else if (headerSize >= kInfoHeaderSize) {
        if (!r.has(0, headerSize)) return std::nullopt;
        h.width = r.i32(4);
        const int32_t height = r.i32(8);
        // This value has no positive counterpart in 32 bits, so negating it would overflow.
        if (height == INT32_MIN) return std::nullopt;
        h.topDown = height < 0;
        h.height = height < 0 ? -height : height;
        planes = r.u16(12);
        h.bitsPerPixel = r.u16(14);
        h.compression = r.u32(16);
        colorsUsed = r.u32(32);
    } else {
        return std::nullopt;
    }
    // The caller's row count replaces the header's before the limits are checked, so it is bound
    // by them too.
    if (rowsOverride > 0) h.height = rowsOverride;
    if (planes != 1 || h.width <= 0 || h.height <= 0 || h.width > kMaxSide || h.height > kMaxSide ||
        static_cast<long>(h.width) * h.height > kMaxPixels) {
        return std::nullopt;
    }
    switch (h.bitsPerPixel) {
    case 1:
    case 4:
    case 8:
    case 16:
    case 24:
    case 32: break;
    default: return std::nullopt;
    }
    const bool rleOk = (h.compression == 1 && h.bitsPerPixel == 8) || (h.compression == 2 && h.bitsPerPixel == 4);
    const bool fieldsOk = h.compression == 3 && (h.bitsPerPixel == 16 || h.bitsPerPixel == 32);
    if (h.compression != 0 && !rleOk && !fieldsOk) return std::nullopt;
    if (h.compression == 1 || h.compression == 2) {
        // ReadRle counts rows from the bottom, so a top-down bitmap cannot be run-length encoded.
        if (h.topDown) return std::nullopt;
    }

    size_t at = headerSize;
    if (h.compression == 3) {
        // Bit fields follow a plain info header; later headers hold them inside.
        const size_t masksAt = headerSize == kInfoHeaderSize ? headerSize : kInfoHeaderSize;
        if (!r.has(masksAt, 12)) return std::nullopt;
        for (int c = 0; c < 3; ++c) h.masks[c] = r.u32(masksAt + 4 * c);
        if (headerSize == kInfoHeaderSize) at += 12;
    } else if (h.bitsPerPixel == 16) {
        // Plain 16-bit pixels carry no masks of their own and use five bits for each channel.
        h.masks[0] = 0x7C00, h.masks[1] = 0x03E0, h.masks[2] = 0x001F;
    }
    size_t entries = 0;
    if (h.bitsPerPixel <= 8) {
        const size_t full = size_t{1} << h.bitsPerPixel;
        // A count beyond what the depth can index is cut: an 8-bit bitmap that claims 300 colours
        // reads 256.
        entries = colorsUsed == 0 ? full : std::min<size_t>(colorsUsed, full);
    } else if (colorsUsed > 0 && colorsUsed <= 256) {
        entries = colorsUsed;  // a colour table that high-colour bitmaps may carry, unused
    }
    if (!r.has(at, entries * entrySize)) return std::nullopt;
    for (size_t i = 0; i < entries; ++i) {
        const size_t e = at + i * entrySize;
        h.palette.push_back((uint32_t{r.u8(e + 2)} << 16) | (uint32_t{r.u8(e + 1)} << 8) | r.u8(e));
    }
    h.bitsOffset = at + entries * entrySize;
    return h;
}

// Takes the pixel offset separately from the header, so the bits need not follow the colour table.
// On false the pixels may be partly filled and should not be used.
bool ReadDibPixels(const DibHeader& h, std::span<const uint8_t> bytes, size_t offset, std::vector<uint32_t>& pixels) {
    Reader r(bytes);
    if (h.compression == 1 || h.compression == 2) {
        if (offset > bytes.size()) return false;
        pixels.assign(static_cast<size_t>(h.width) * h.height, 0);
        return ReadRle(h, r, offset, bytes.size(), pixels);
    }
    const size_t stride = h.stride();
    // Checking the whole block once is what lets PixelAt read without any checks of its own.
    if (!r.has(offset, stride * h.height)) return false;
    pixels.assign(static_cast<size_t>(h.width) * h.height, 0);
    for (int y = 0; y < h.height; ++y) {
        // In a bottom-up bitmap of 3 rows, output row 0 comes from stored row 2.
        const int stored = h.topDown ? y : h.height - 1 - y;
        const size_t row = offset + stride * stored;
        uint32_t* out = pixels.data() + static_cast<size_t>(y) * h.width;
        for (int x = 0; x < h.width; ++x) out[x] = PixelAt(h, r, row, x);
    }
    return true;
}

std::optional<DecodedDib> DecodeDib(std::span<const uint8_t> bytes) {
    auto header = ParseDibHeader(bytes);
    if (!header) return std::nullopt;
    DecodedDib dib;
    dib.width = header->width;
    dib.height = header->height;
    dib.bitsPerPixel = header->bitsPerPixel;
    // One bit per pixel is not enough: a red and white palette makes a colour bitmap, so that its
    // colours survive.
    dib.monochrome =
        header->bitsPerPixel == 1 && std::all_of(header->palette.begin(), header->palette.end(),
                                                 [](uint32_t p) { return p == kBlackPixel || p == kWhitePixel; });
    if (!ReadDibPixels(*header, bytes, header->bitsOffset, dib.pixels)) return std::nullopt;
    return dib;
}

HBITMAP CreateBitmapFromDib(std::span<const uint8_t> bytes) {
    auto dib = DecodeDib(bytes);
    if (!dib) return 0;
    const HBITMAP h = MakeBitmap(dib->width, dib->height, dib->monochrome);
    if (!h) return 0;
    video::Surface& surface = *Objects().get<BitmapObject>(h)->surface;
    // Copies in one run, which relies on the surface holding its rows without gaps at the same
    // width.
    std::copy(dib->pixels.begin(), dib->pixels.end(), surface.pixels());
    return h;
}

}  // namespace dw::gdi

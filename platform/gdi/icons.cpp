/*
 * Turns the bytes of an .ico file into icon objects and draws them. DecodeIconFile ranks the
 * directory entries and passes the promising ones to DecodeIconImage, which splits a DIB into
 * colour pixels and a mask of one byte per pixel. MakeIcon moves that result into the table behind
 * Objects(), and only then does it have a handle. DrawIcon finds it again by that handle and
 * combines both planes with the destination.
 */
#include "platform/gdi/icons.h"

#include <cstdlib>

#include "platform/gdi/internal/canvas.h"
#include "platform/gdi/dib.h"
#include "platform/gdi/object_table.h"

namespace dw::gdi {
namespace {

constexpr size_t kDirSize = 6;
constexpr size_t kEntrySize = 16;

// Little-endian and without a range check: the caller makes sure that at + 1 lies inside.
uint16_t U16(std::span<const uint8_t> b, size_t at) { return static_cast<uint16_t>(b[at] | (b[at + 1] << 8)); }
uint32_t U32(std::span<const uint8_t> b, size_t at) {
    return U16(b, at) | (static_cast<uint32_t>(U16(b, at + 2)) << 16);
}

// One image of an icon: a DIB whose height counts the colour rows and the mask rows.
std::optional<DecodedIcon> DecodeIconImage(std::span<const uint8_t> image) {
    auto full = ParseDibHeader(image);
    // The mask is found by multiplying stride by rows, which needs uncompressed rows. A height
    // below 2 would leave no row after halving; a 32x32 icon stores 64.
    if (!full || full->compression != 0 || full->height < 2) return std::nullopt;
    const int rows = full->height / 2;
    auto header = ParseDibHeader(image, rows);
    if (!header) return std::nullopt;
    DecodedIcon icon;
    icon.width = header->width;
    icon.height = rows;
    if (!ReadDibPixels(*header, image, header->bitsOffset, icon.pixels)) return std::nullopt;
    // The mask: one bit per pixel, rows padded to 32 bits, stored like the image.
    const size_t maskAt = header->bitsOffset + header->stride() * rows;
    // Width 32 takes 4 bytes a row, width 33 takes 8.
    const size_t maskStride = (static_cast<size_t>(icon.width) + 31) / 32 * 4;
    icon.mask.assign(static_cast<size_t>(icon.width) * rows, 0);
    // Testing maskAt first keeps the subtraction from wrapping. A mask cut short is skipped whole,
    // leaving zeros.
    if (maskAt <= image.size() && maskStride * rows <= image.size() - maskAt) {
        for (int y = 0; y < rows; ++y) {
            // In a bottom-up image of 32 rows, y = 0 reads stored row 31.
            const int stored = header->topDown ? y : rows - 1 - y;
            const uint8_t* row = image.data() + maskAt + maskStride * stored;
            for (int x = 0; x < icon.width; ++x) {
                // The leftmost pixel is the high bit: x = 10 reads byte 1 shifted right by 5.
                icon.mask[static_cast<size_t>(y) * icon.width + x] = (row[x >> 3] >> (7 - (x & 7))) & 1;
            }
        }
    }
    // A file without a mask shows its whole image.
    return icon;
}

}  // namespace

std::optional<DecodedIcon> DecodeIconFile(std::span<const uint8_t> bytes) {
    if (bytes.size() < kDirSize || U16(bytes, 0) != 0 || U16(bytes, 2) != 1) return std::nullopt;
    const size_t count = U16(bytes, 4);
    if (bytes.size() < kDirSize + count * kEntrySize) return std::nullopt;
    std::optional<DecodedIcon> best;
    int bestScore = -1000;
    for (size_t i = 0; i < count; ++i) {
        const size_t e = kDirSize + i * kEntrySize;
        const int width = bytes[e] ? bytes[e] : 256;
        const int height = bytes[e + 1] ? bytes[e + 1] : 256;
        const int colors = bytes[e + 2];
        const uint32_t size = U32(bytes, e + 8);
        const uint32_t offset = U32(bytes, e + 12);
        // Written as a subtraction because offset + size could wrap in 32 bits.
        if (offset > bytes.size() || size > bytes.size() - offset) continue;
        int bits = U16(bytes, e + 6);
        if (bits == 0) bits = colors == 2 ? 1 : colors == 16 ? 4 : 8;
        // At 32x32, 4 bits score 100 and 8 bits 96; a 48x48 image with 4 bits scores 0.
        const int score = (width == 32 && height == 32 ? 100 : 0) - std::abs(bits - 4);
        // A tie keeps the earlier entry. bestScore rises only after a successful decode, so a
        // damaged favourite does not shut out a lesser image.
        if (score <= bestScore) continue;
        if (auto icon = DecodeIconImage(bytes.subspan(offset, size))) {
            best = std::move(icon);
            bestScore = score;
        }
    }
    return best;
}

HICON MakeIcon(DecodedIcon decoded, bool shared) {
    IconObject icon;
    icon.image = std::make_unique<video::Surface>(decoded.width, decoded.height);
    std::copy(decoded.pixels.begin(), decoded.pixels.end(), icon.image->pixels());
    icon.mask = std::move(decoded.mask);
    return Objects().add(std::move(icon), shared);
}

}  // namespace dw::gdi

using namespace dw::gdi;

// Each pixel becomes (destination AND mask) XOR image: where the mask is set and the image
// black, the destination shows through.
BOOL DrawIcon(HDC hdc, int x, int y, HICON hicon) {
    auto icon = Objects().get<IconObject>(hicon);
    if (!icon) return FALSE;
    DrawScope scope(hdc);
    if (!scope) return FALSE;
    Canvas& c = scope.canvas();
    const int w = icon->image->width(), h = icon->image->height();
    const Rect box = Rect::Sized(x + c.originX, y + c.originY, w, h);
    const Rect r = box.intersect(c.clip);
    for (int row = r.top; row < r.bottom; ++row) {
        // Counted from the unclipped box: with box.top at -5 and the clip at 0, drawing starts at
        // image row 5.
        const int iy = row - box.top;
        const uint32_t* image = icon->image->row(iy);
        const uint8_t* mask = icon->mask.data() + static_cast<size_t>(iy) * w;
        uint32_t* out = c.drawRow(row);
        for (int col = r.left; col < r.right; ++col) {
            const int ix = col - box.left;
            // Mask 0 replaces the destination; mask 1 with a white image pixel inverts it.
            const uint32_t keep = mask[ix] ? 0xFFFFFF : 0;
            const uint32_t pixel = c.monochrome ? ToMonochrome(image[ix]) : image[ix];
            out[col] = (out[col] & keep) ^ pixel;
        }
    }
    c.drawn(r);
    return TRUE;
}

// Icons loaded from resources or the system are shared and stay; destroying them is ignored.
BOOL DestroyIcon(HICON hicon) {
    if (!Objects().get<IconObject>(hicon)) return FALSE;
    // remove() passes over entries added as shared, so those return TRUE as well.
    Objects().remove(hicon);
    return TRUE;
}

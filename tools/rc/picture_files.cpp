/*
 * Loads bitmap and icon files into memory and checks their headers before their bytes are passed
 * on. Each reader takes the whole file, reads little-endian fields at fixed offsets, and throws
 * RcError at the script line that names the file when a check fails. The size checks come before
 * the field reads that depend on them.
 */
#include "picture_files.h"

#include <cstdint>

namespace dw::rc {

namespace {

std::vector<unsigned char> ReadBytes(const std::filesystem::path& path, const Location& where) {
    const std::string bytes = ReadInputFile(path.string(), where);
    return std::vector<unsigned char>(bytes.begin(), bytes.end());
}

// Neither helper checks bounds, so the caller must know that two bytes, or four for U32, exist at
// that offset.
uint32_t U16(const std::vector<unsigned char>& b, size_t at) { return static_cast<uint32_t>(b[at] | (b[at + 1] << 8)); }
uint32_t U32(const std::vector<unsigned char>& b, size_t at) { return U16(b, at) | (U16(b, at + 2) << 16); }

constexpr size_t kFileHeader = 14;
constexpr size_t kInfoHeader = 40;

// The file's name in quotes for messages. Built by appending: "'" + std::string makes GCC 12 at
// -O3 warn of an overlap its own inlined copy cannot have.
std::string Quoted(const std::filesystem::path& path) {
    std::string quoted = "'";
    quoted += path.string();
    quoted += '\'';
    return quoted;
}

}  // namespace

std::vector<unsigned char> ReadBitmapFile(const std::filesystem::path& path, const Location& where) {
    std::vector<unsigned char> file = ReadBytes(path, where);
    const std::string name = Quoted(path);
    // Throws each time it is called, so a check below may rely on those above it.
    auto fail = [&](const std::string& why) -> void { throw RcError(where, name + ": " + why); };

    // The 54 bytes required here cover all the header fields read below, the last of which ends at
    // offset 49.
    if (file.size() < kFileHeader + kInfoHeader || file[0] != 'B' || file[1] != 'M') {
        fail("not a bitmap file");
    }
    const uint32_t offBits = U32(file, 10);
    const uint32_t infoSize = U32(file, 14);
    if (infoSize != kInfoHeader) fail("only bitmaps with a BITMAPINFOHEADER are supported");
    // Read as signed, because a top-down bitmap has a negative height, which the range check then
    // refuses.
    const int32_t width = static_cast<int32_t>(U32(file, 18));
    const int32_t height = static_cast<int32_t>(U32(file, 22));
    const uint32_t planes = U16(file, 26);
    const uint32_t bitCount = U16(file, 28);
    const uint32_t compression = U32(file, 30);
    const uint32_t clrUsed = U32(file, 46);
    if (width <= 0 || height <= 0 || width > 0x7FFF || height > 0x7FFF) {
        fail("unsupported size " + std::to_string(width) + "x" + std::to_string(height) +
             " (bottom-up bitmaps of at most 32767 pixels a side)");
    }
    if (planes != 1) fail("more than one plane");
    if (bitCount != 1 && bitCount != 4 && bitCount != 8 && bitCount != 24) {
        fail(std::to_string(bitCount) + " bits per pixel is not supported");
    }
    if (compression != 0) fail("compressed bitmaps are not supported");
    // 24-bit pixels hold their colour directly, so their limit is 0 and a colour count in the
    // header is refused.
    const uint32_t maxColours = bitCount <= 8 ? (1u << bitCount) : 0;
    if (clrUsed > maxColours) fail("colour table larger than the pixel depth allows");
    // A count of 0 means a full table. At 4 bits that is 16 colours of 4 bytes, so the bits must
    // start at 14 + 40 + 64 = 118.
    const uint32_t colours = clrUsed != 0 ? clrUsed : maxColours;
    if (offBits != kFileHeader + kInfoHeader + colours * 4) {
        fail("the bits do not follow the colour table directly");
    }
    // Rows are padded to a multiple of 4 bytes: 10 pixels of 24 bits need 30 bytes and take (240 +
    // 31) / 32 * 4 = 32.
    const uint64_t stride = ((static_cast<uint64_t>(width) * bitCount + 31) / 32) * 4;
    const uint64_t end = offBits + stride * static_cast<uint64_t>(height);
    if (file.size() < end) fail("file is shorter than its bits");
    // end counts from the start of the file, header included. Bytes after the last row are
    // dropped.
    return std::vector<unsigned char>(file.begin() + kFileHeader, file.begin() + static_cast<std::ptrdiff_t>(end));
}

std::vector<unsigned char> ReadIconFile(const std::filesystem::path& path, const Location& where) {
    std::vector<unsigned char> file = ReadBytes(path, where);
    const std::string name = Quoted(path);
    if (file.size() < 6 || U16(file, 0) != 0 || U16(file, 2) != 1 || U16(file, 4) == 0) {
        throw RcError(where, name + ": not an icon file");
    }
    const uint32_t count = U16(file, 4);
    if (file.size() < 6 + 16 * static_cast<size_t>(count)) {
        throw RcError(where, name + ": icon directory is cut short");
    }
    for (uint32_t i = 0; i < count; ++i) {
        const size_t entry = 6 + 16 * i;
        // Held in 64 bits so that the sum below cannot wrap: an offset of 0xFFFFFFFF plus 40 would
        // come out as 39 in 32 bits and pass.
        const uint64_t size = U32(file, entry + 8);
        const uint64_t offset = U32(file, entry + 12);
        if (size < kInfoHeader || offset + size > file.size()) {
            throw RcError(where, name + ": icon image " + std::to_string(i) + " lies outside the file");
        }
    }
    // Returned from its first byte, so the offsets in the directory still hold.
    return file;
}

}  // namespace dw::rc

// Reading the compiled resources back, for the tests: dialog templates, bitmaps (a BMP
// without its file header) and icon files, and the C++ source that dwrc writes.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace dwtest_resources {

struct DialogItemView {
    int x = 0, y = 0, cx = 0, cy = 0;
    uint16_t id = 0;
    uint32_t style = 0;
    int classAtom = 0;  // 0x80.. or 0 when className is given
    std::string className;
    std::string text;
    int textOrdinal = -1;  // a numeric resource id in place of the text
};

struct DialogView {
    uint32_t style = 0;
    int x = 0, y = 0, cx = 0, cy = 0;
    std::string menu, className, caption;
    int pointSize = 0;
    std::string faceName;
    std::vector<DialogItemView> items;

    const DialogItemView* Find(uint16_t id) const;
};

// Empty when the bytes are not one whole template.
std::optional<DialogView> ReadDialog(std::span<const unsigned char> bytes);

struct BitmapView {
    int width = 0, height = 0, bitCount = 0;
    uint32_t colours = 0;
    std::vector<uint32_t> palette;  // 0x00RRGGBB
    std::span<const unsigned char> bits;

    // The palette index of a pixel of a 4-bit bitmap, (0, 0) being the top left.
    int Index(int x, int y) const;
};

// A BMP without its 14-byte file header; empty when malformed.
std::optional<BitmapView> ReadBitmap(std::span<const unsigned char> bytes);

// The standard sixteen-colour palette, 0x00RRGGBB.
const std::vector<uint32_t>& VgaPalette();

// The table dwrc writes, read back from its C++ source.
struct GeneratedEntry {
    int type = 0;
    int id = 0;
    std::string name;  // empty for a numeric id
    std::vector<unsigned char> data;
};

struct GeneratedSource {
    std::string moduleName, description;
    int heapSize = 0, stackSize = 0;
    std::vector<GeneratedEntry> entries;
    std::vector<std::pair<std::string, int>> exports;
    std::vector<std::tuple<std::string, std::string, int>> imports;  // name, module, ordinal

    const GeneratedEntry* Find(int type, int id) const;
    const GeneratedEntry* Find(int type, const std::string& name) const;
};

GeneratedSource ParseGeneratedSource(const std::string& text);

}  // namespace dwtest_resources

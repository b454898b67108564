/*
 * Turns resource data into plain structures that tests can compare: binary dialog templates,
 * binary bitmaps, and the generated C++ source that holds resources as byte arrays. Dialogs are
 * read front to back through a small cursor, bitmaps by fixed header offsets, and the source text
 * by regular expressions that gather the byte arrays first and then attach them to the entries
 * naming them. Malformed binary data gives an empty optional, while source text that contradicts
 * itself throws. A bitmap view refers to the caller's bytes without copying them, so these must
 * outlive it.
 */
#include "resource_views.h"

#include <regex>
#include <stdexcept>

namespace dwtest_resources {

namespace {

// A little-endian cursor whose failure sticks: reading past the end gives zeros and sets a flag
// that nothing clears. Callers can therefore read a whole run of fields and check once afterwards.
class Reader {
public:
    explicit Reader(std::span<const unsigned char> bytes) : bytes_(bytes) {}
    bool Failed() const { return failed_; }
    bool AtEnd() const { return pos_ == bytes_.size(); }
    uint8_t Byte() {
        if (pos_ >= bytes_.size()) {
            failed_ = true;
            return 0;
        }
        return bytes_[pos_++];
    }
    uint16_t Word() {
        // The low byte is read in a statement of its own because the operands of | have no fixed
        // order of evaluation. Bytes 34 12 give 0x1234.
        uint16_t lo = Byte();
        return static_cast<uint16_t>(lo | (Byte() << 8));
    }
    uint32_t Dword() {
        uint32_t lo = Word();
        return lo | (static_cast<uint32_t>(Word()) << 16);
    }
    std::string Text() {
        std::string s;
        // The closing zero is consumed but not stored. At the end of the data Byte gives 0 too, so
        // an unterminated string also ends the loop, with the failure flag set.
        for (uint8_t c = Byte(); c != 0 && !failed_; c = Byte()) s += static_cast<char>(c);
        return s;
    }
    // Looking past the end gives 0 and does not count as a failure; the read that follows will
    // record it.
    uint8_t PeekByte() const { return pos_ < bytes_.size() ? bytes_[pos_] : 0; }

private:
    std::span<const unsigned char> bytes_;
    size_t pos_ = 0;
    bool failed_ = false;
};

// Neither this nor U16 checks bounds, so callers must have checked the size first.
uint32_t U32(std::span<const unsigned char> b, size_t at) {
    return static_cast<uint32_t>(b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (b[at + 3] << 24));
}
uint16_t U16(std::span<const unsigned char> b, size_t at) {
    return static_cast<uint16_t>(b[at] | (b[at + 1] << 8));
}

std::vector<unsigned char> HexBytes(const std::string& body) {
    std::vector<unsigned char> out;
    // Matches exactly two hex digits after 0x. A byte written otherwise is left out, and the
    // caller's size check then notices the gap.
    static const std::regex hex("0x([0-9A-Fa-f]{2})");
    for (auto it = std::sregex_iterator(body.begin(), body.end(), hex); it != std::sregex_iterator(); ++it) {
        out.push_back(static_cast<unsigned char>(std::stoi((*it)[1].str(), nullptr, 16)));
    }
    return out;
}

}  // namespace

// The first item with the id wins. The pointer goes into `items`, so it is good until that vector
// changes or the view is destroyed.
const DialogItemView* DialogView::Find(uint16_t id) const {
    for (const DialogItemView& item : items) {
        if (item.id == id) return &item;
    }
    return nullptr;
}

std::optional<DialogView> ReadDialog(std::span<const unsigned char> bytes) {
    Reader in(bytes);
    DialogView d;
    d.style = in.Dword();
    const int count = in.Byte();
    d.x = static_cast<int16_t>(in.Word());
    d.y = static_cast<int16_t>(in.Word());
    d.cx = static_cast<int16_t>(in.Word());
    d.cy = static_cast<int16_t>(in.Word());
    d.menu = in.Text();
    d.className = in.Text();
    d.caption = in.Text();
    // The font fields exist in the data only when this style bit is set; reading them regardless
    // would shift all the items.
    if (d.style & 0x40) {  // DS_SETFONT
        d.pointSize = in.Word();
        d.faceName = in.Text();
    }
    // The failure test ends the loop early when the count promises more items than the data holds.
    for (int i = 0; i < count && !in.Failed(); ++i) {
        DialogItemView item;
        item.x = static_cast<int16_t>(in.Word());
        item.y = static_cast<int16_t>(in.Word());
        item.cx = static_cast<int16_t>(in.Word());
        item.cy = static_cast<int16_t>(in.Word());
        item.id = in.Word();
        item.style = in.Dword();
        // A first byte of 0x80 or more is a class code by itself; anything lower starts a
        // zero-terminated class name. The byte is only peeked at, since as part of a name it must
        // be read again.
        if (in.PeekByte() & 0x80) {
            item.classAtom = in.Byte();
        } else {
            item.className = in.Text();
        }
        // 0xFF marks a number in place of a text: FF 05 00 is ordinal 5.
        if (in.PeekByte() == 0xFF) {
            in.Byte();
            item.textOrdinal = in.Word();
        } else {
            item.text = in.Text();
        }
        if (in.Byte() != 0) return std::nullopt;  // no creation data is ever written
        d.items.push_back(item);
    }
    // Bytes left over are refused as well as missing ones, so a wrong count or a misread field
    // cannot pass unnoticed.
    if (in.Failed() || !in.AtEnd()) return std::nullopt;
    return d;
}

// Reads 4-bit pixels, two to a byte with the left one in the high half, and gives a palette index.
// Rows are stored bottom first and padded to 4 bytes: at width 10 the stride is (40 + 31) / 32 * 4
// = 8. The caller must keep x and y inside the picture.
int BitmapView::Index(int x, int y) const {
    const size_t stride = static_cast<size_t>(((width * bitCount + 31) / 32) * 4);
    const unsigned char byte = bits[static_cast<size_t>(height - 1 - y) * stride + static_cast<size_t>(x / 2)];
    return x % 2 == 0 ? byte >> 4 : byte & 0x0F;
}

std::optional<BitmapView> ReadBitmap(std::span<const unsigned char> bytes) {
    if (bytes.size() < 40 || U32(bytes, 0) != 40) return std::nullopt;
    BitmapView b;
    b.width = static_cast<int32_t>(U32(bytes, 4));
    b.height = static_cast<int32_t>(U32(bytes, 8));
    b.bitCount = U16(bytes, 14);
    // One plane, no compression and a positive height are required; a negative height would mean
    // rows stored top first, which Index does not handle.
    if (U16(bytes, 12) != 1 || U32(bytes, 16) != 0 || b.width <= 0 || b.height <= 0) return std::nullopt;
    // A zero count means the full table for the depth, 16 colours at 4 bits. Above 8 bits there is
    // no table unless the header counts one.
    b.colours = U32(bytes, 32) != 0 ? U32(bytes, 32) : (b.bitCount <= 8 ? 1u << b.bitCount : 0);
    const size_t table = 40 + 4 * static_cast<size_t>(b.colours);
    const size_t stride = static_cast<size_t>(((b.width * b.bitCount + 31) / 32) * 4);
    // The size must match exactly: a 10 by 3 picture at 4 bits needs 40 + 64 + 24 = 128 bytes.
    if (bytes.size() != table + stride * static_cast<size_t>(b.height)) return std::nullopt;
    for (uint32_t i = 0; i < b.colours; ++i) {
        const size_t at = 40 + 4 * i;
        // Table entries are stored blue, green, red and an unused byte; this gives 0xRRGGBB, the
        // form VgaPalette uses.
        b.palette.push_back(static_cast<uint32_t>(bytes[at + 2] << 16 | bytes[at + 1] << 8 | bytes[at]));
    }
    b.bits = bytes.subspan(table);
    return b;
}

const std::vector<uint32_t>& VgaPalette() {
    static const std::vector<uint32_t> palette = {
        0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080, 0xC0C0C0,
        0x808080, 0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF,
    };
    return palette;
}

// Finds entries known by number: one that has a name is passed over even if its id matches.
const GeneratedEntry* GeneratedSource::Find(int type, int id) const {
    for (const GeneratedEntry& e : entries) {
        if (e.type == type && e.name.empty() && e.id == id) return &e;
    }
    return nullptr;
}

const GeneratedEntry* GeneratedSource::Find(int type, const std::string& name) const {
    for (const GeneratedEntry& e : entries) {
        if (e.type == type && e.name == name) return &e;
    }
    return nullptr;
}

GeneratedSource ParseGeneratedSource(const std::string& text) {
    GeneratedSource g;
    std::map<std::string, std::vector<unsigned char>> blobs;
    static const std::regex blob(R"(const unsigned char (kData\d+)\[(\d+)\] = \{([^}]*)\};)");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), blob); it != std::sregex_iterator(); ++it) {
        blobs[(*it)[1].str()] = HexBytes((*it)[3].str());
        // The length declared in the source must agree with the bytes found between the braces.
        if (blobs[(*it)[1].str()].size() != std::stoul((*it)[2].str())) throw std::runtime_error("blob size");
    }
    static const std::regex entry(R"re(\{(\d+), (\d+), (nullptr|"([^"]*)"), (kData\d+|nullptr), (\d+)\},)re");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), entry); it != std::sregex_iterator(); ++it) {
        GeneratedEntry e;
        e.type = std::stoi((*it)[1].str());
        e.id = std::stoi((*it)[2].str());
        // Group 4 takes no part in the match when the name is nullptr, which gives an empty
        // string.
        e.name = (*it)[4].str();
        // An array name that was not found above makes at() throw. With nullptr the data stays
        // empty, so the size in the row must be 0.
        if ((*it)[5].str() != "nullptr") e.data = blobs.at((*it)[5].str());
        if (e.data.size() != std::stoul((*it)[6].str())) throw std::runtime_error("entry size");
        g.entries.push_back(e);
    }
    static const std::regex exportRow(R"re(\{("[^"]*"), (\d+)\},)re");
    // The kinds of row are told apart by shape: an import has a second string after its first
    // comma where an export has a number, and a resource entry begins with a number.
    static const std::regex importRow(R"re(\{"([^"]*)", "([^"]*)", (\d+), (nullptr|"[^"]*")\},)re");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), importRow); it != std::sregex_iterator(); ++it) {
        g.imports.emplace_back((*it)[1].str(), (*it)[2].str(), std::stoi((*it)[3].str()));
    }
    for (auto it = std::sregex_iterator(text.begin(), text.end(), exportRow); it != std::sregex_iterator(); ++it) {
        const std::string quoted = (*it)[1].str();
        // The export pattern captures the quotes with the name, so they are cut off here.
        g.exports.emplace_back(quoted.substr(1, quoted.size() - 2), std::stoi((*it)[2].str()));
    }
    static const std::regex module(
        R"re(dwModuleResources = \{\s*"([^"]*)",\s*"((?:[^"\\]|\\.)*)",\s*(\d+),\s*(\d+),)re");
    std::smatch m;
    if (!std::regex_search(text, m, module)) throw std::runtime_error("no dwModuleResources");
    g.moduleName = m[1].str();
    g.description = m[2].str();
    g.heapSize = std::stoi(m[3].str());
    g.stackSize = std::stoi(m[4].str());
    return g;
}

}  // namespace dwtest_resources

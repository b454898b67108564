/*
 * Parses compiled dialog and bitmap bytes, and the text of a generated C++ resource table, into
 * plain structs that a test can compare field by field. Dialogs go through Reader, a cursor that
 * remembers running out of bytes, so one check at the end covers the reads before it. Bitmaps are
 * read at fixed offsets once the size is known to cover them. The source parser cuts the text into
 * blobs, lines and fields, then joins entries to blobs by name. Rejected binary input gives an
 * empty optional; inconsistent source text throws.
 */
#include "resource_views.h"

#include <stdexcept>

namespace dwtest_resources {

namespace {

// Little-endian cursor over bytes it does not own, so they must outlive it. A read past the end
// returns 0, leaves the position alone and sets a flag that nothing clears, so callers can read a
// run of fields and test Failed() once.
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
        // The low byte gets its own statement because the operands of | have no fixed evaluation
        // order. Bytes 34 12 give 0x1234.
        uint16_t lo = Byte();
        return static_cast<uint16_t>(lo | (Byte() << 8));
    }
    uint32_t Dword() {
        uint32_t lo = Word();
        return lo | (static_cast<uint32_t>(Word()) << 16);
    }
    std::string Text() {
        std::string s;
        // Byte() returns 0 at the end of the data, so an unterminated string ends the loop too,
        // with the failure flag set.
        for (uint8_t c = Byte(); c != 0 && !failed_; c = Byte()) s += static_cast<char>(c);
        return s;
    }
    // Does not set the failure flag. At the end of the data it returns 0, which sends ReadDialog
    // into Text(), and that read records the failure.
    uint8_t PeekByte() const { return pos_ < bytes_.size() ? bytes_[pos_] : 0; }

private:
    std::span<const unsigned char> bytes_;
    size_t pos_ = 0;
    bool failed_ = false;
};

// There is no bounds check here or in U16, so the caller must know that the span reaches past at +
// 3 (at + 1 for U16).
uint32_t U32(std::span<const unsigned char> b, size_t at) {
    return static_cast<uint32_t>(b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (b[at + 3] << 24));
}
uint16_t U16(std::span<const unsigned char> b, size_t at) { return static_cast<uint16_t>(b[at] | (b[at + 1] << 8)); }

std::vector<unsigned char> HexBytes(const std::string& body) {
    std::vector<unsigned char> out;
    // Takes the two characters after each "0x" and ignores everything between: "0x0A, 0xFF" gives
    // 10 and 255. A single digit works too, since stoi stops at the comma.
    for (size_t at = body.find("0x"); at != std::string::npos; at = body.find("0x", at + 2)) {
        out.push_back(static_cast<unsigned char>(std::stoi(body.substr(at + 2, 2), nullptr, 16)));
    }
    return out;
}

// The lines of a braced initializer that starts on the line containing `marker`, up to "};".
std::vector<std::string> BlockLines(const std::string& text, const std::string& marker) {
    std::vector<std::string> lines;
    size_t at = text.find(marker);
    // A missing marker gives an empty list, not an error; ParseGeneratedSource therefore accepts a
    // source without exports or imports.
    if (at == std::string::npos) return lines;
    at = text.find('\n', at);
    while (at != std::string::npos) {
        const size_t end = text.find('\n', at + 1);
        std::string line = text.substr(at + 1, end == std::string::npos ? std::string::npos : end - at - 1);
        // The closing "};" counts only in the first column. Without such a line the block runs to
        // the end of the text.
        if (line.rfind("};", 0) == 0) break;
        lines.push_back(line);
        at = end;
    }
    return lines;
}

// The fields of one "{a, "b", c}," row (or of a plain "value," line), quotes kept.
std::vector<std::string> Fields(std::string line) {
    const size_t open = line.find('{');
    const size_t close = line.rfind('}');
    // Cutting between the outer braces also drops the comma that follows a row.
    if (open != std::string::npos && close != std::string::npos) line = line.substr(open + 1, close - open - 1);
    std::vector<std::string> fields;
    std::string current;
    bool quoted = false;
    for (size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        // An escaped character is copied together with its backslash, so \" inside a literal does
        // not end the quoted state.
        if (quoted && c == '\\' && i + 1 < line.size()) {
            current += c;
            current += line[++i];
        } else if (c == '"') {
            quoted = !quoted;
            current += c;
        } else if (c == ',' && !quoted) {
            fields.push_back(current);
            current.clear();
        } else if (quoted || (c != ' ' && c != '\t')) {
            current += c;
        }
    }
    // An empty remainder is not a field, so a plain line such as 1024, gives one field and not
    // two. An empty literal still counts, because its two quotes are kept.
    if (!current.empty()) fields.push_back(current);
    return fields;
}

// Anything not starting with a quote, such as nullptr, comes back unchanged. Escape sequences stay
// as written in the source.
std::string Unquote(const std::string& literal) {
    if (literal.size() < 2 || literal.front() != '"') return literal;
    return literal.substr(1, literal.size() - 2);
}

}  // namespace

const DialogItemView* DialogView::Find(uint16_t id) const {
    for (const DialogItemView& item : items) {
        if (item.id == id) return &item;
    }
    return nullptr;
}

// Reads the fields strictly in stored order, so moving a line shifts everything after it. Strings
// are copied, and the result does not depend on the input bytes afterwards.
std::optional<DialogView> ReadDialog(std::span<const unsigned char> bytes) {
    Reader in(bytes);
    DialogView d;
    d.style = in.Dword();
    const int count = in.Byte();
    // The cast through int16_t restores the sign: 0xFFFF becomes -1, not 65535.
    d.x = static_cast<int16_t>(in.Word());
    d.y = static_cast<int16_t>(in.Word());
    d.cx = static_cast<int16_t>(in.Word());
    d.cy = static_cast<int16_t>(in.Word());
    d.menu = in.Text();
    d.className = in.Text();
    d.caption = in.Text();
    if (d.style & 0x40) {  // DS_SETFONT
        d.pointSize = in.Word();
        d.faceName = in.Text();
    }
    for (int i = 0; i < count && !in.Failed(); ++i) {
        DialogItemView item;
        item.x = static_cast<int16_t>(in.Word());
        item.y = static_cast<int16_t>(in.Word());
        item.cx = static_cast<int16_t>(in.Word());
        item.cy = static_cast<int16_t>(in.Word());
        item.id = in.Word();
        item.style = in.Dword();
        // A first byte with the high bit set is a one-byte class atom; anything else starts a
        // class name.
        if (in.PeekByte() & 0x80) {
            item.classAtom = in.Byte();
        } else {
            item.className = in.Text();
        }
        if (in.PeekByte() == 0xFF) {
            in.Byte();
            item.textOrdinal = in.Word();
        } else {
            item.text = in.Text();
        }
        if (in.Byte() != 0) return std::nullopt;  // no creation data is ever written
        d.items.push_back(item);
    }
    // Catches truncation anywhere above, including a loop cut short, and also refuses bytes left
    // over after the last item.
    if (in.Failed() || !in.AtEnd()) return std::nullopt;
    return d;
}

int BitmapView::Index(int x, int y) const {
    // Rows are padded to 4 bytes: 10 pixels of 4 bits are 40 bits, which rounds up to 8 bytes.
    // Rows are stored bottom first, so y = 0 reads the last one. The left pixel of a pair sits in
    // the high nibble. Coordinates are not checked and must lie inside the bitmap.
    const size_t stride = static_cast<size_t>(((width * bitCount + 31) / 32) * 4);
    const unsigned char byte = bits[static_cast<size_t>(height - 1 - y) * stride + static_cast<size_t>(x / 2)];
    return x % 2 == 0 ? byte >> 4 : byte & 0x0F;
}

std::optional<BitmapView> ReadBitmap(std::span<const unsigned char> bytes) {
    // The size test comes first because U32 would otherwise read outside a short span.
    if (bytes.size() < 40 || U32(bytes, 0) != 40) return std::nullopt;
    BitmapView b;
    b.width = static_cast<int32_t>(U32(bytes, 4));
    b.height = static_cast<int32_t>(U32(bytes, 8));
    b.bitCount = U16(bytes, 14);
    if (U16(bytes, 12) != 1 || U32(bytes, 16) != 0 || b.width <= 0 || b.height <= 0) return std::nullopt;
    // A stored count of 0 means the full palette for depths up to 8 bits, so 4 bits give 16
    // colours, and no palette for deeper bitmaps.
    b.colours = U32(bytes, 32) != 0 ? U32(bytes, 32) : (b.bitCount <= 8 ? 1u << b.bitCount : 0);
    const size_t table = 40 + 4 * static_cast<size_t>(b.colours);
    const size_t stride = static_cast<size_t>(((b.width * b.bitCount + 31) / 32) * 4);
    // The size must match exactly. A 32 by 32 bitmap with 4 bits and 16 colours needs 40 + 64 + 16
    // * 32 = 616 bytes. Passing this also keeps the palette loop within the span.
    if (bytes.size() != table + stride * static_cast<size_t>(b.height)) return std::nullopt;
    for (uint32_t i = 0; i < b.colours; ++i) {
        const size_t at = 40 + 4 * i;
        // Palette entries are stored blue, green, red, unused; the shifts turn them into
        // 0x00RRGGBB.
        b.palette.push_back(static_cast<uint32_t>(bytes[at + 2] << 16 | bytes[at + 1] << 8 | bytes[at]));
    }
    // This is a view, not a copy: the caller's bytes must stay alive as long as Index() is used.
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

const GeneratedEntry* GeneratedSource::Find(int type, int id) const {
    for (const GeneratedEntry& e : entries) {
        // Named entries are skipped even when their id field equals the one asked for. The
        // returned pointer is valid until entries changes.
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
    const std::string blobMarker = "const unsigned char kData";
    for (size_t at = text.find(blobMarker); at != std::string::npos; at = text.find(blobMarker, at + 1)) {
        // Steps back over the 5 characters of "kData", so the key is the whole identifier, such as
        // kData3, as the entry rows spell it.
        const size_t nameStart = at + blobMarker.size() - 5;
        const size_t bracket = text.find('[', nameStart);
        const size_t body = text.find('{', bracket);
        const size_t end = text.find("};", body);
        const std::string name = text.substr(nameStart, bracket - nameStart);
        blobs[name] = HexBytes(text.substr(body, end - body));
        // stoul stops at the closing bracket, so this compares the declared array size with the
        // bytes actually parsed.
        if (blobs[name].size() != std::stoul(text.substr(bracket + 1))) throw std::runtime_error("blob size");
    }
    for (const std::string& line : BlockLines(text, "DwResource kEntries[]")) {
        const auto f = Fields(line);
        if (f.size() != 5) throw std::runtime_error("entry: " + line);
        GeneratedEntry e;
        e.type = std::stoi(f[0]);
        e.id = std::stoi(f[1]);
        e.name = f[2] == "nullptr" ? std::string() : Unquote(f[2]);
        // Blobs had to be collected before this loop. An unknown blob name makes at() throw, and
        // nullptr leaves the data empty, so its size field must be 0.
        if (f[3] != "nullptr") e.data = blobs.at(f[3]);
        if (e.data.size() != std::stoul(f[4])) throw std::runtime_error("entry size: " + line);
        g.entries.push_back(e);
    }
    for (const std::string& line : BlockLines(text, "DwModuleExport kExports[]")) {
        const auto f = Fields(line);
        g.exports.emplace_back(Unquote(f.at(0)), std::stoi(f.at(1)));
    }
    for (const std::string& line : BlockLines(text, "DwModuleImport kImports[]")) {
        const auto f = Fields(line);
        g.imports.emplace_back(Unquote(f.at(0)), Unquote(f.at(1)), std::stoi(f.at(2)));
    }
    const auto module = BlockLines(text, "dwModuleResources = {");
    // The first four lines are taken by position: name, description, heap size, stack size. Later
    // lines are ignored.
    if (module.size() < 4) throw std::runtime_error("no dwModuleResources");
    g.moduleName = Unquote(Fields(module[0]).at(0));
    g.description = Unquote(Fields(module[1]).at(0));
    g.heapSize = std::stoi(Fields(module[2]).at(0));
    g.stackSize = std::stoi(Fields(module[3]).at(0));
    return g;
}

}  // namespace dwtest_resources

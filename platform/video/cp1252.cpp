/*
 * Converts between UTF-8 and cp1252 by way of Unicode code points. Bytes below 0x80 and from 0xA0
 * up equal their code points, so only the 32 bytes between them need the table, which is indexed
 * when decoding and searched when encoding. Whatever has no counterpart is left out, so the output
 * can hold fewer characters than the input.
 */
#include "platform/video/cp1252.h"

#include <array>
#include <cstdint>

namespace dw::video {

namespace {

// What the bytes 0x80..0x9F stand for in cp1252; 0 where the byte is unassigned.
constexpr std::array<char16_t, 32> kHighControls = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

// Decodes one UTF-8 sequence at `pos`, moving past it; nothing for a malformed one.
std::optional<char32_t> DecodeUtf8(std::string_view text, size_t& pos) {
    const auto lead = static_cast<uint8_t>(text[pos++]);
    if (lead < 0x80) return lead;
    int extra;
    char32_t value;
    char32_t minimum;
    if ((lead & 0xE0) == 0xC0) {
        // `minimum` is the smallest value that needs this length; the check at the end uses it to
        // refuse overlong forms. C0 80 decodes to 0, which is below 0x80, and is rejected.
        extra = 1, value = lead & 0x1F, minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        extra = 2, value = lead & 0x0F, minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        extra = 3, value = lead & 0x07, minimum = 0x10000;
    } else {
        return std::nullopt;  // a stray continuation byte or an invalid lead
    }
    for (int i = 0; i < extra; ++i) {
        // The byte that breaks the sequence is not consumed, so the next call reads it as a lead
        // byte: in E2 41 only E2 is lost and the 'A' survives.
        if (pos >= text.size() || (static_cast<uint8_t>(text[pos]) & 0xC0) != 0x80) return std::nullopt;
        value = (value << 6) | (static_cast<uint8_t>(text[pos++]) & 0x3F);
    }
    if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return std::nullopt;
    return value;
}

}  // namespace

std::optional<char> CodePointToCp1252(char32_t codePoint) {
    if (codePoint < 0x80 || (codePoint >= 0xA0 && codePoint <= 0xFF)) {
        return static_cast<char>(static_cast<uint8_t>(codePoint));
    }
    // U+20AC is found at index 0 and gives 0x80. The code points U+0080 to U+009F are not in the
    // table and yield nothing.
    for (size_t i = 0; i < kHighControls.size(); ++i) {
        if (kHighControls[i] != 0 && kHighControls[i] == codePoint) {
            return static_cast<char>(static_cast<uint8_t>(0x80 + i));
        }
    }
    return std::nullopt;
}

std::string Utf8ToCp1252(std::string_view utf8) {
    std::string out;
    size_t pos = 0;
    while (pos < utf8.size()) {
        if (auto codePoint = DecodeUtf8(utf8, pos)) {
            if (auto c = CodePointToCp1252(*codePoint)) out.push_back(*c);
        }
    }
    return out;
}

std::string Cp1252ToUtf8(std::string_view text) {
    std::string out;
    for (char c : text) {
        const auto byte = static_cast<uint8_t>(c);
        char32_t codePoint = byte;
        if (byte >= 0x80 && byte < 0xA0) codePoint = kHighControls[byte - 0x80];
        // A zero from the table marks an unassigned byte, while a real NUL byte has to pass
        // through.
        if (codePoint == 0 && byte != 0) continue;
        if (codePoint < 0x80) {
            out.push_back(static_cast<char>(codePoint));
        } else if (codePoint < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (codePoint >> 6)));
            out.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
        } else {
            // Three bytes are enough, as the table's entries are 16-bit: 0x80 becomes U+20AC and
            // is written as E2 82 AC.
            out.push_back(static_cast<char>(0xE0 | (codePoint >> 12)));
            out.push_back(static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
        }
    }
    return out;
}

}  // namespace dw::video

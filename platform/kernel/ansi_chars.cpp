/*
 * Answers case and letter questions about single characters of the Windows ANSI set from three
 * 256-entry tables built at compile time. MakeTables() fills them, the small functions look them
 * up, and CompareIgnoringCase() compares strings through the uppercase table.
 */
#include "platform/kernel/ansi_chars.h"

#include <array>

namespace dw::kernel {

namespace {

enum : unsigned char { kUpper = 1, kLower = 2, kOtherLetter = 4 };

struct CaseTables {
    std::array<unsigned char, 256> upper{};
    std::array<unsigned char, 256> lower{};
    std::array<unsigned char, 256> kind{};
};

constexpr void Pair(CaseTables& t, unsigned upperChar, unsigned lowerChar) {
    t.upper[lowerChar] = static_cast<unsigned char>(upperChar);
    t.lower[upperChar] = static_cast<unsigned char>(lowerChar);
    t.kind[upperChar] = kUpper;
    t.kind[lowerChar] = kLower;
}

constexpr CaseTables MakeTables() {
    CaseTables t;
    // Every character first maps to itself, so those without a partner come back unchanged. This
    // must run before Pair(), whose entries it would overwrite.
    for (unsigned c = 0; c < 256; ++c) {
        t.upper[c] = static_cast<unsigned char>(c);
        t.lower[c] = static_cast<unsigned char>(c);
    }
    for (unsigned c = 'A'; c <= 'Z'; ++c) Pair(t, c, c + 0x20);
    // Partners lie 0x20 apart here, so 0xC9 pairs with 0xE9.
    for (unsigned c = 0xC0; c <= 0xDE; ++c) {
        if (c != 0xD7) Pair(t, c, c + 0x20);  // 0xD7 and 0xF7 are the multiplication and division signs
    }
    Pair(t, 0x8A, 0x9A);          // S and s with caron
    Pair(t, 0x8C, 0x9C);          // OE ligature
    Pair(t, 0x8E, 0x9E);          // Z and z with caron
    Pair(t, 0x9F, 0xFF);          // Y and y with diaeresis
    // The letters from here on have no partner in the set: they count as letters, but changing
    // case leaves them as they are.
    t.kind[0x83] = kLower;        // f with hook
    t.kind[0xB5] = kLower;        // micro sign
    t.kind[0xDF] = kLower;        // sharp s
    t.kind[0xAA] = kOtherLetter;  // feminine ordinal indicator
    t.kind[0xBA] = kOtherLetter;  // masculine ordinal indicator
    return t;
}

constexpr CaseTables kTables = MakeTables();

}  // namespace

unsigned char AnsiToUpper(unsigned char c) { return kTables.upper[c]; }
unsigned char AnsiToLower(unsigned char c) { return kTables.lower[c]; }
bool IsAnsiAlpha(unsigned char c) { return kTables.kind[c] != 0; }
bool IsAnsiUpper(unsigned char c) { return kTables.kind[c] == kUpper; }
bool IsAnsiLower(unsigned char c) { return kTables.kind[c] == kLower; }

// Both sides are compared in uppercase, so "_" (0x5F) sorts after "a", which counts as 0x41. If
// one text is the start of the other, the shorter comes first: "ab" against "ABC" gives -1.
int CompareIgnoringCase(std::string_view a, std::string_view b) {
    const size_t n = a.size() < b.size() ? a.size() : b.size();
    for (size_t i = 0; i < n; ++i) {
        const int ca = AnsiToUpper(static_cast<unsigned char>(a[i]));
        const int cb = AnsiToUpper(static_cast<unsigned char>(b[i]));
        if (ca != cb) return ca < cb ? -1 : 1;
    }
    if (a.size() == b.size()) return 0;
    return a.size() < b.size() ? -1 : 1;
}

}  // namespace dw::kernel

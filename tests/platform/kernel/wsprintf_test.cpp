/*
 * Pins down the text and the return value of wsprintf under its 16-bit rules, from plain
 * conversions through padding to the output limit. Most cases go through Format, which also checks
 * the returned length. The limit test uses a buffer of its own, because it has to look at bytes
 * after the terminator.
 */
#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "win16/kernel.h"

namespace {

std::string Format(const char* format, auto... args) {
    char buffer[1100];
    const int length = wsprintf(buffer, format, args...);
    // The result counts characters without the terminator, and this holds for each case that uses
    // Format.
    EXPECT_EQ(length, static_cast<int>(std::string(buffer).size()));
    return buffer;
}

TEST(Wsprintf, Conversions) {
    const WORD result = 240;
    EXPECT_EQ(Format("IPXInitialize failure: %x", result), "IPXInitialize failure: f0");
    EXPECT_EQ(Format("IPXOpenSocket failure: %x", WORD{255}), "IPXOpenSocket failure: ff");
    EXPECT_EQ(Format("%X", 0xBEEF), "BEEF");
    // The prefix takes the case of the conversion letter, and a zero value gets no prefix.
    EXPECT_EQ(Format("%#x %#X %#x", 0x1F, 0xAB, 0), "0x1f 0XAB 0");
    EXPECT_EQ(Format("%s (%lu)", "GUEST", DWORD{4294967295u}), "GUEST (4294967295)");
    EXPECT_EQ(Format("%lu", DWORD{7}), "7");
    EXPECT_EQ(Format("%ld %ld", LONG{-2147483647 - 1}, LONG{123456}), "-2147483648 123456");
    EXPECT_EQ(Format("%lx", DWORD{0xDEADBEEF}), "deadbeef");
    EXPECT_EQ(Format("%d %i %d", -5, 32767, int16_t{-32768}), "-5 32767 -32768");
    EXPECT_EQ(Format("%c%c", 'O', 'K'), "OK");
    EXPECT_EQ(Format("100%%"), "100%");
    EXPECT_EQ(Format("%s", static_cast<const char*>(nullptr)), "(null)");
    EXPECT_EQ(Format("%q"), "q") << "an unknown conversion prints its character";
}

// Without l a number is a 16-bit value: only the low 16 bits are printed.
TEST(Wsprintf, ShortValuesAreSixteenBits) {
    EXPECT_EQ(Format("%x", -1), "ffff");
    EXPECT_EQ(Format("%u", -1), "65535");
    // 65535 is 0xFFFF, which read as a signed 16-bit value is -1.
    EXPECT_EQ(Format("%d", 65535), "-1");
    EXPECT_EQ(Format("%u", UINT{65535}), "65535");
    EXPECT_EQ(Format("%lx", -1), "ffffffff");
}

TEST(Wsprintf, WidthPrecisionAndFlags) {
    struct Case {
        const char* format;
        int value;
        const char* expected;
    };
    // Signs and prefixes count toward the width: -42 in %05d becomes -0042, and 0x2d in %#06x
    // becomes 0x002d. Precision pads with zeros before width pads with spaces, so 10 in %8.3x is
    // 00a after five spaces. A minus flag overrides the zero flag, and a width too small never
    // cuts the number.
    for (const Case& k : {Case{"[%5d]", 42, "[   42]"}, Case{"[%-5d]", 42, "[42   ]"}, Case{"[%05d]", -42, "[-0042]"},
                          Case{"[%.4d]", 7, "[0007]"}, Case{"[%8.3x]", 10, "[     00a]"}, Case{"[%-04u]", 9, "[9   ]"},
                          Case{"[%#06x]", 0x2d, "[0x002d]"}, Case{"[%1d]", 12345, "[12345]"}}) {
        EXPECT_EQ(Format(k.format, k.value), k.expected) << k.format;
    }
    // For strings precision cuts first and width pads afterwards: "xyz" in %6.2s becomes "xy"
    // after four spaces.
    EXPECT_EQ(Format("[%6s][%-6s][%.3s][%6.2s]", "ab", "ab", "abcdef", "xyz"), "[    ab][ab    ][abc][    xy]");
    EXPECT_EQ(Format("[%3c]", 'x'), "[  x]");
}

TEST(Wsprintf, OutputIsCappedAtTheBufferSizeOfWindows) {
    const std::string long_(2000, 'n');
    char buffer[1100];
    // The marker makes a byte that wsprintf did not touch recognisable.
    std::fill(std::begin(buffer), std::end(buffer), '#');
    const int length = wsprintf(buffer, "%s%s", long_.c_str(), "tail");
    // 1023 characters and the terminator fill 1024 bytes, so the long string alone uses up the
    // room and "tail" is dropped.
    EXPECT_EQ(length, 1023);
    EXPECT_EQ(buffer[1023], '\0');
    EXPECT_EQ(buffer[1024], '#') << "nothing is written past 1024 bytes";
}

}  // namespace

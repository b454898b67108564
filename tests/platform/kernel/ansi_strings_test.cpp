/*
 * Checks the ANSI case and string calls against fixed byte values, so a change in folding shows up
 * as the byte that differs. Upper and Lower wrap the string calls for a single byte, and the first
 * test runs them over every byte but zero. The later tests cover whole strings, counted buffers,
 * character classes, comparison, and copying within a size. The tests share no state.
 */
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "win16/kernel.h"

namespace {

unsigned char Upper(unsigned char c) {
    char text[2] = {static_cast<char>(c), 0};
    AnsiUpper(text);
    return static_cast<unsigned char>(text[0]);
}

unsigned char Lower(unsigned char c) {
    char text[2] = {static_cast<char>(c), 0};
    AnsiLower(text);
    return static_cast<unsigned char>(text[0]);
}

// Every byte's upper case, from the code page's letter pairs.
TEST(AnsiCase, UpperCaseOfEveryByte) {
    // Zero is left out because Upper would then pass an empty string. The counter is an int, since
    // an unsigned char would wrap to 0 and never reach 256.
    for (int c = 1; c < 256; ++c) {
        unsigned char expected = static_cast<unsigned char>(c);
        if (c >= 'a' && c <= 'z') expected = static_cast<unsigned char>(c - 0x20);
        // These letters lie 0x20 above their capitals, as 0xE9 does above 0xC9. 0xF7, the division
        // sign, sits among them but has no case.
        if (c >= 0xE0 && c <= 0xFE && c != 0xF7) expected = static_cast<unsigned char>(c - 0x20);
        if (c == 0x9A) expected = 0x8A;
        if (c == 0x9C) expected = 0x8C;
        if (c == 0x9E) expected = 0x8E;
        // Subtracting 0x20 here would give 0xDF, the sharp s, so this pair cannot join the range
        // above.
        if (c == 0xFF) expected = 0x9F;
        EXPECT_EQ(Upper(static_cast<unsigned char>(c)), expected) << std::hex << c;
        // Lower case undoes upper case for every letter that has both.
        if (expected != c) {
            EXPECT_EQ(Lower(expected), c) << std::hex << c;
        }
    }
    EXPECT_EQ(Upper(0xDF), 0xDF) << "sharp s stays";
    EXPECT_EQ(Upper(0xB5), 0xB5) << "micro sign stays";
    EXPECT_EQ(Lower(0xD7), 0xD7) << "multiplication sign";
}

TEST(AnsiCase, StringAndBufferFormsAndCharacterClasses) {
    // A hex escape swallows every hex digit that follows, so the dash is needed to end \x9a before
    // the 42.
    char text[] = "caf\xe9 \xff\x9a-42";
    EXPECT_EQ(AnsiUpper(text), text);
    EXPECT_STREQ(text, "CAF\xc9 \x9f\x8a-42");
    EXPECT_STREQ(AnsiLower(text), "caf\xe9 \xff\x9a-42");

    char buffer[] = {'a', 'b', 0, 'c'};
    EXPECT_EQ(AnsiUpperBuff(buffer, 4), 4u);
    EXPECT_EQ(std::memcmp(buffer, "AB\0C", 4), 0) << "the buffer form goes past zeros";
    // A count of 1 changes the first byte alone, so the B after it stays upper case.
    EXPECT_EQ(AnsiLowerBuff(buffer, 1), 1u);
    EXPECT_EQ(buffer[0], 'a');
    EXPECT_EQ(buffer[1], 'B');

    // A single character in the low word of the pointer.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(AnsiUpper(reinterpret_cast<LPSTR>(uintptr_t{0xE9}))), 0xC9u);

    struct Case {
        char c;
        bool alpha, upper, lower;
    };
    for (const Case& k :
         {Case{'a', true, false, true}, Case{'Z', true, true, false}, Case{'5', false, false, false},
          Case{'\xc0', true, true, false}, Case{'\xe0', true, false, true}, Case{'\xdf', true, false, true},
          Case{'\xd7', false, false, false}, Case{'\x8a', true, true, false}, Case{'\xff', true, false, true},
          Case{' ', false, false, false}}) {
        EXPECT_EQ(IsCharAlpha(k.c) != 0, k.alpha) << int(static_cast<unsigned char>(k.c));
        EXPECT_EQ(IsCharUpper(k.c) != 0, k.upper) << int(static_cast<unsigned char>(k.c));
        EXPECT_EQ(IsCharLower(k.c) != 0, k.lower) << int(static_cast<unsigned char>(k.c));
    }
}

TEST(AnsiCase, CompareIgnoringCaseIsEqualityOfTheFoldedTexts) {
    struct Case {
        const char* a;
        const char* b;
        int sign;
    };
    // Sharp s is not expanded to SS: 0xDF is compared with S (0x53) and is greater.
    for (const Case& k :
         {Case{"control.ini", "CONTROL.INI", 0}, Case{"J\xe9r\xf4me (12)", "J\xc9R\xd4ME (12)", 0},
          Case{"\xff", "\x9f", 0}, Case{"\x9a\x9c\x9e", "\x8a\x8c\x8e", 0}, Case{"abc", "abd", -1},
          Case{"abc", "ab", 1}, Case{"", "", 0}, Case{"", "a", -1}, Case{"\xdf", "SS", 1}, Case{"\xb5", "\xcc", -1}}) {
        const int result = lstrcmpi(k.a, k.b);
        EXPECT_EQ((result > 0) - (result < 0), k.sign) << k.a << " / " << k.b;
        EXPECT_EQ(lstrcmpi(k.b, k.a), -result);
    }
    EXPECT_NE(lstrcmp("abc", "ABC"), 0);
    EXPECT_EQ(lstrcmp("abc", "abc"), 0);
    // Read as signed, 0xE9 would be -23 and sort before the letter a.
    EXPECT_LT(lstrcmp("a", "\xe9"), 0) << "bytes compare unsigned";
}

TEST(AnsiStrings, CopyConcatenateAndLength) {
    char buffer[8];
    // The size counts the closing zero, so 8 bytes hold 7 characters.
    EXPECT_EQ(lstrcpyn(buffer, "abcdefghij", sizeof buffer), buffer);
    EXPECT_STREQ(buffer, "abcdefg");
    EXPECT_STREQ(lstrcpyn(buffer, "xy", sizeof buffer), "xy");
    EXPECT_STREQ(lstrcat(buffer, "12"), "xy12");
    EXPECT_EQ(lstrlen(buffer), 4);
    EXPECT_EQ(lstrlen(nullptr), 0);
    EXPECT_STREQ(lstrcpy(buffer, "q"), "q");
    lstrcpyn(buffer, "zz", 1);
    EXPECT_STREQ(buffer, "");
}

}  // namespace

// The scrambled form of a password: a fixed table of texts and the forms every saver sharing
// the password section must agree on, and the properties that make it storable.
#include <gtest/gtest.h>

#include <string>

#include "password/password.h"

namespace {

std::string Scrambled(std::string text) {
    char buffer[PASSWORD_BUFFER_SIZE] = {};
    text.copy(buffer, MAX_PASSWORD);
    ScramblePassword(buffer);
    return buffer;
}

struct Case {
    const char* typed;
    const char* stored;
};

TEST(ScramblePassword, GivesTheStoredFormsOfTheFixture) {
    const Case cases[] = {
        {"", ""},
        {"A", "\x40"},  // one character: mixed with its length only; E would refuse it
        {"\\", "\\"},   // every step would give a refused character: stays as typed
        {"SECRET", "\x53\x45\x43\x52\x45\x51"},
        {"secret", "\x53\x45\x43\x52\x45\x51"},
        {"P\xe4ssw\xf6rd", "\x50\xC4\x59\x58\x53\xD6\x52\x43"},
        {"ABCDEFGHIJKLMNOPQRST", "\x41\x42\x43\x44\x45\x46\x47\x4F\x55\x4A\x4B\x4C\x4D\x4E\x55\x50\x51\x52\x53\x47"},
        {"a=b[c]d", "\x41\x43\x38\x3F\x5E\x78\x69"},
    };
    for (const Case& c : cases) EXPECT_EQ(Scrambled(c.typed), c.stored) << "typed: " << c.typed;
}

bool Acceptable(unsigned char c) {
    if (c >= 0x21 && c <= 0x7E) return c != '=' && c != '[' && c != ']';
    return c == 0x91 || c == 0x92 || c >= 0xA0;
}

TEST(ScramblePassword, KeepsTheLengthAndProducesOnlyStorableCharacters) {
    // Every single byte value, and pairs with every neighbour, through the whole mixing.
    for (int first = 1; first < 256; ++first) {
        for (int second : {0, int('a'), int('='), 0x80, 0xFF}) {
            std::string typed(1, static_cast<char>(first));
            if (second != 0) typed += static_cast<char>(second);
            std::string upper = typed;
            char buffer[PASSWORD_BUFFER_SIZE] = {};
            upper.copy(buffer, MAX_PASSWORD);
            AnsiUpper(buffer);
            upper = buffer;
            std::string stored = Scrambled(typed);
            ASSERT_EQ(stored.size(), typed.size()) << first << "," << second;
            for (size_t i = 0; i < stored.size(); ++i) {
                unsigned char out = static_cast<unsigned char>(stored[i]);
                if (out != static_cast<unsigned char>(upper[i])) {
                    EXPECT_TRUE(Acceptable(out)) << first << "," << second << " at " << i;
                }
            }
        }
    }
}

TEST(MixCharacter, ReplacesOnlyWithAcceptableCharacters) {
    char c = 'A';
    EXPECT_TRUE(MixCharacter(&c, 1));  // 'A' ^ 1 = '@'
    EXPECT_EQ(c, '@');
    c = '\\';
    EXPECT_FALSE(MixCharacter(&c, 1));  // '\' ^ 1 = ']' is refused
    EXPECT_EQ(c, '\\');
    c = 'A';
    EXPECT_FALSE(MixCharacter(&c, 'A'));  // a zero byte is never acceptable
    EXPECT_EQ(c, 'A');
}

}  // namespace

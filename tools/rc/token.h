// Tokens of the resource script and of the headers it includes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "diagnostics.h"

namespace dw::rc {

enum class TokenKind { Identifier, Number, String, Punct };

struct Token {
    TokenKind kind = TokenKind::Punct;
    std::string spelling;      // the characters as written
    std::string text;          // String: the decoded bytes; Identifier/Punct: the spelling
    int64_t value = 0;         // Number: its value
    bool spaceBefore = false;  // white space (or a line start) stands before the token
    Location where;

    bool Is(TokenKind k, const std::string& s) const { return kind == k && text == s; }
    bool IsPunct(const std::string& s) const { return Is(TokenKind::Punct, s); }
    // Identifiers compared without regard to letter case, as the script's keywords are.
    bool IsKeyword(const char* keyword) const;
};

// Splits one logical line (comments already removed) into tokens. Strings are decoded:
// C escapes (\n \t \r \a \b \f \v \\ \" \' \?, octal \ooo, hexadecimal \xhh) and "" for a
// quote. Adjacent string literals are not joined here.
std::vector<Token> Tokenize(const std::string& line, const Location& where);

}  // namespace dw::rc

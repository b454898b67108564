// Reading a token sequence front to back, with errors that point at the offending token.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "token.h"

namespace dw::rc {

class TokenCursor {
public:
    // `end` names the place reported when the input runs out (the last line of the file).
    TokenCursor(std::vector<Token> tokens, Location end);

    bool AtEnd() const { return pos_ >= tokens_.size(); }
    const Token& Peek() const;  // only when !AtEnd()
    const Token& Next();        // throws "unexpected end of file" at the end
    bool AcceptPunct(const char* punct);
    void ExpectPunct(const char* punct, const char* context);
    bool AcceptKeyword(const char* keyword);
    bool PeekKeyword(const char* keyword) const { return !AtEnd() && Peek().IsKeyword(keyword); }
    bool PeekPunct(const char* punct) const { return !AtEnd() && Peek().IsPunct(punct); }
    std::string ExpectString(const char* context);
    const Location& Here() const;  // the place of the next token, or the end
    [[noreturn]] void Fail(const std::string& what) const;

    // Parentheses and unary operators nest at most this deep in one expression.
    static constexpr int kMaxNesting = 256;
    // Counts one level of nesting for as long as it lives; past kMaxNesting it throws.
    class Nesting {
    public:
        explicit Nesting(TokenCursor& cursor);
        ~Nesting() { --cursor_.depth_; }
        Nesting(const Nesting&) = delete;
        Nesting& operator=(const Nesting&) = delete;

    private:
        TokenCursor& cursor_;
    };

private:
    std::vector<Token> tokens_;
    Location end_;
    size_t pos_ = 0;
    int depth_ = 0;
};

// Constant expressions of numbers and defined symbols with | ^ & + - * / and unary - ~ !,
// and parentheses. Undefined identifiers are errors. Values are 32 bits: + - * and unary -
// wrap modulo 2^32; / divides them as signed 32-bit numbers, and division by zero and
// -2147483648 / -1 (whose quotient does not fit) are errors. Results are 0 to 0xFFFFFFFF.
int64_t ParseExpression(TokenCursor& cursor);
// The unary level alone: a number, a parenthesised expression, or a unary operator on one.
int64_t ParseUnary(TokenCursor& cursor);
// A style: `base` changed by terms joined with |; a term "NOT x" clears the bits of x, any
// other term sets its bits. Terms apply from left to right.
uint32_t ParseStyle(TokenCursor& cursor, uint32_t base);
// True where an expression can begin.
bool StartsExpression(const TokenCursor& cursor);

}  // namespace dw::rc

/*
 * Walks a token list and evaluates constant expressions from it by recursive descent. Each
 * precedence level reads its operands from the next tighter one: |, then ^, then &, then + and -,
 * then * and /, then the unary level, which returns to the top for a parenthesis. Values travel as
 * int64_t but stay within 0 to 0xFFFFFFFF, being wrapped after steps that could leave that range.
 * The cursor holds both the position and the nesting depth, so all levels share them.
 */
#include "token_cursor.h"

#include <cstdint>

namespace dw::rc {

TokenCursor::TokenCursor(std::vector<Token> tokens, Location end) : tokens_(std::move(tokens)), end_(std::move(end)) {}

const Token& TokenCursor::Peek() const { return tokens_[pos_]; }

const Token& TokenCursor::Next() {
    if (AtEnd()) throw RcError(end_, "unexpected end of file");
    return tokens_[pos_++];
}

bool TokenCursor::AcceptPunct(const char* punct) {
    if (!PeekPunct(punct)) return false;
    ++pos_;
    return true;
}

void TokenCursor::ExpectPunct(const char* punct, const char* context) {
    if (AcceptPunct(punct)) return;
    Fail(std::string("expected '") + punct + "' " + context);
}

bool TokenCursor::AcceptKeyword(const char* keyword) {
    if (!PeekKeyword(keyword)) return false;
    ++pos_;
    return true;
}

std::string TokenCursor::ExpectString(const char* context) {
    // The end is tested first because Peek() indexes the vector without a check.
    if (AtEnd() || Peek().kind != TokenKind::String) Fail(std::string("expected a quoted string ") + context);
    std::string text = Next().text;
    // Adjacent literals join, so a long text may be written across several lines.
    while (!AtEnd() && Peek().kind == TokenKind::String) text += Next().text;
    return text;
}

const Location& TokenCursor::Here() const { return AtEnd() ? end_ : Peek().where; }

void TokenCursor::Fail(const std::string& what) const {
    if (AtEnd()) throw RcError(end_, what + ", found end of file");
    throw RcError(Peek().where, what + ", found '" + Peek().spelling + "'");
}

TokenCursor::Nesting::Nesting(TokenCursor& cursor) : cursor_(cursor) {
    if (++cursor_.depth_ > kMaxNesting) {
        const Location where = cursor_.Here();
        // A constructor that throws never has its destructor run, so the level just counted is
        // taken back by hand.
        --cursor_.depth_;
        throw RcError(where, "expression nested more than " + std::to_string(kMaxNesting) + " deep");
    }
}

namespace {

// Keeps the low 32 bits as a non-negative number: -1 becomes 4294967295.
int64_t Wrap32(int64_t v) { return static_cast<int64_t>(static_cast<uint32_t>(v)); }

int64_t ParseMultiplicative(TokenCursor& cursor) {
    int64_t value = ParseUnary(cursor);
    for (;;) {
        if (cursor.PeekPunct("*")) {
            cursor.Next();
            const uint32_t factor = static_cast<uint32_t>(ParseUnary(cursor));
            // Multiplying as uint32_t makes the wrap well defined; the product of two large 32-bit
            // values could overflow a signed 64-bit integer. 0x10000 * 0x10000 gives 0.
            value = static_cast<uint32_t>(value) * factor;  // wraps modulo 2^32
        } else if (cursor.PeekPunct("/")) {
            // Copied before the slash is consumed, so that both errors below point at the operator
            // and not at what follows the divisor.
            Location where = cursor.Here();
            cursor.Next();
            int64_t divisor = ParseUnary(cursor);
            if (divisor == 0) throw RcError(where, "division by zero");
            // The operands are reread as signed: -8 is held as 0xFFFFFFF8, and -8 / 2 yields -4,
            // stored as 0xFFFFFFFC. Dividing the stored values directly would give 0x7FFFFFFC.
            const auto dividend = static_cast<int32_t>(static_cast<uint32_t>(value));
            const auto by = static_cast<int32_t>(static_cast<uint32_t>(divisor));
            if (dividend == INT32_MIN && by == -1) throw RcError(where, "-2147483648 / -1 does not fit in 32 bits");
            value = Wrap32(dividend / by);
        } else {
            return value;
        }
    }
}

int64_t ParseAdditive(TokenCursor& cursor) {
    int64_t value = ParseMultiplicative(cursor);
    for (;;) {
        if (cursor.AcceptPunct("+")) {
            value = Wrap32(value + ParseMultiplicative(cursor));
        } else if (cursor.AcceptPunct("-")) {
            value = Wrap32(value - ParseMultiplicative(cursor));
        } else {
            return value;
        }
    }
}

// Addition binds tighter than &, so 1 + 2 & 3 is 3 & 3. Bitwise operations on values already in
// range stay in range, so no wrap is needed.
int64_t ParseBitAnd(TokenCursor& cursor) {
    int64_t value = ParseAdditive(cursor);
    while (cursor.AcceptPunct("&")) value &= ParseAdditive(cursor);
    return value;
}

int64_t ParseBitXor(TokenCursor& cursor) {
    int64_t value = ParseBitAnd(cursor);
    while (cursor.AcceptPunct("^")) value ^= ParseBitAnd(cursor);
    return value;
}

}  // namespace

// An identifier does not count, which lets callers treat it as a name or report it in their own
// words.
bool StartsExpression(const TokenCursor& cursor) {
    if (cursor.AtEnd()) return false;
    const Token& t = cursor.Peek();
    return t.kind == TokenKind::Number || t.IsPunct("(") || t.IsPunct("-") || t.IsPunct("~") || t.IsPunct("!") ||
           t.IsPunct("+");
}

int64_t ParseUnary(TokenCursor& cursor) {
    if (cursor.AtEnd()) cursor.Fail("expected a number");
    // Recursion passes through here for parentheses and unary operators alike, so this one guard
    // bounds the stack. The innermost number counts as well: ((1)) reaches depth 3. Levels are
    // released on return, so a long flat sum does not add up.
    const TokenCursor::Nesting nesting(cursor);
    const Token& t = cursor.Peek();
    if (t.IsPunct("-")) {
        cursor.Next();
        // The operator applies to one unary operand, so -2 * 3 is (-2) * 3.
        return Wrap32(-ParseUnary(cursor));
    }
    if (t.IsPunct("+")) {
        cursor.Next();
        return ParseUnary(cursor);
    }
    if (t.IsPunct("~")) {
        cursor.Next();
        return Wrap32(~ParseUnary(cursor));
    }
    if (t.IsPunct("!")) {
        cursor.Next();
        return ParseUnary(cursor) == 0 ? 1 : 0;
    }
    if (t.IsPunct("(")) {
        cursor.Next();
        int64_t value = ParseExpression(cursor);
        cursor.ExpectPunct(")", "to close the parenthesis");
        return value;
    }
    if (t.kind == TokenKind::Number) {
        return cursor.Next().value;
    }
    if (t.kind == TokenKind::Identifier) {
        throw RcError(t.where, "undefined symbol '" + t.text + "'");
    }
    cursor.Fail("expected a number");
}

int64_t ParseExpression(TokenCursor& cursor) {
    int64_t value = ParseBitXor(cursor);
    while (cursor.AcceptPunct("|")) value |= ParseBitXor(cursor);
    return value;
}

// Terms are read with ParseBitXor rather than ParseExpression, which would consume the | itself
// and then meet a later NOT as an undefined symbol. With base 5, "NOT 4 | 2" goes 5, 1, 3. NOT
// takes a single unary operand, so clearing several bits at once needs parentheses: NOT (1 | 4).
// At least one term is required.
uint32_t ParseStyle(TokenCursor& cursor, uint32_t base) {
    uint32_t style = base;
    do {
        if (cursor.AcceptKeyword("NOT")) {
            style &= ~static_cast<uint32_t>(ParseUnary(cursor));
        } else {
            style |= static_cast<uint32_t>(ParseBitXor(cursor));
        }
    } while (cursor.AcceptPunct("|"));
    return style;
}

}  // namespace dw::rc

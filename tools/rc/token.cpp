/*
 * Splits one logical line into tokens, decoding strings and numbers on the way. Tokenize runs a
 * LineScanner, which chooses the kind of token from its first character. The scanning helpers
 * share and advance one position, so when they return, the token's spelling is the stretch from
 * its start to that position. The tokens of a line all carry the location passed in, and malformed
 * input throws RcError at that place.
 */
#include "token.h"

#include <cctype>

namespace dw::rc {

namespace {

// The cast matters here and below: passing a negative char, such as a byte above 0x7F where char
// is signed, to the <cctype> functions is undefined.
bool IsIdentStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool IsIdentChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

class LineScanner {
public:
    LineScanner(const std::string& line, const Location& where) : line_(line), where_(where) {}

    std::vector<Token> Run() {
        std::vector<Token> tokens;
        // Starts true so that the first token counts as having space before it, even in column
        // one.
        bool space = true;
        while (pos_ < line_.size()) {
            char c = line_[pos_];
            if (std::isspace(static_cast<unsigned char>(c))) {
                space = true;
                ++pos_;
                continue;
            }
            Token token;
            token.where = where_;
            token.spaceBefore = space;
            size_t start = pos_;
            if (c == '"') {
                token.kind = TokenKind::String;
                token.text = ScanString();
            } else if (IsDigit(c)) {
                token.kind = TokenKind::Number;
                token.value = ScanNumber();
            } else if (IsIdentStart(c)) {
                token.kind = TokenKind::Identifier;
                while (pos_ < line_.size() && IsIdentChar(line_[pos_])) ++pos_;
                token.text = line_.substr(start, pos_ - start);
            } else {
                // Whatever starts no other kind becomes a token of one character, so "<<" gives
                // two tokens, the second with spaceBefore false.
                token.kind = TokenKind::Punct;
                ++pos_;
                token.text = std::string(1, c);
            }
            token.spelling = line_.substr(start, pos_ - start);
            // For 0x10 the text and the spelling are both "0x10", while value is 16.
            if (token.kind == TokenKind::Number) token.text = token.spelling;
            tokens.push_back(std::move(token));
            space = false;
        }
        return tokens;
    }

private:
    std::string ScanString() {
        std::string out;
        ++pos_;  // opening quote
        for (;;) {
            if (pos_ >= line_.size()) throw RcError(where_, "unterminated string");
            char c = line_[pos_++];
            if (c == '"') {
                // "a""b" without a blank is one string, a"b; "a" "b" with a blank is two tokens.
                if (pos_ < line_.size() && line_[pos_] == '"') {  // "" stands for one quote
                    out += '"';
                    ++pos_;
                    continue;
                }
                return out;
            }
            if (c != '\\') {
                out += c;
                continue;
            }
            // ScanEscape reads its first character unchecked, so a backslash that ends the line
            // has to be caught here.
            if (pos_ >= line_.size()) throw RcError(where_, "unterminated string");
            out += ScanEscape();
        }
    }

    char ScanEscape() {
        char c = line_[pos_++];
        switch (c) {
        case 'n': return '\n';
        case 't': return '\t';
        case 'r': return '\r';
        case 'a': return '\a';
        case 'b': return '\b';
        case 'f': return '\f';
        case 'v': return '\v';
        case '\\': return '\\';
        case '"': return '"';
        case '\'': return '\'';
        case '?': return '?';
        case 'x': {
            int value = 0;
            int digits = 0;
            // At most two digits are taken, so \x414 is the byte 0x41 followed by the character 4.
            while (pos_ < line_.size() && digits < 2 && HexDigit(line_[pos_]) >= 0) {
                value = value * 16 + HexDigit(line_[pos_++]);
                ++digits;
            }
            if (digits == 0) throw RcError(where_, "\\x without hexadecimal digits");
            return static_cast<char>(value);
        }
        default: break;
        }
        if (c >= '0' && c <= '7') {
            int value = c - '0';
            // Up to two more digits follow the first: \101 goes 1, 8, 65. Three digits can exceed
            // a byte, as \400 does with 256, hence the check below.
            for (int i = 0; i < 2 && pos_ < line_.size() && line_[pos_] >= '0' && line_[pos_] <= '7'; ++i) {
                value = value * 8 + (line_[pos_++] - '0');
            }
            if (value > 0xFF) throw RcError(where_, "octal escape out of range");
            return static_cast<char>(value);
        }
        throw RcError(where_, std::string("unknown escape sequence \\") + c);
    }

    int64_t ScanNumber() {
        int64_t value = 0;
        size_t start = pos_;
        // Only an 0x prefix changes the base; a leading zero alone does not, so 010 is ten.
        if (line_[pos_] == '0' && pos_ + 1 < line_.size() && (line_[pos_ + 1] == 'x' || line_[pos_ + 1] == 'X')) {
            pos_ += 2;
            size_t digitsStart = pos_;
            while (pos_ < line_.size() && HexDigit(line_[pos_]) >= 0) {
                value = value * 16 + HexDigit(line_[pos_++]);
                // Checking after each digit keeps the value within 32 bits before the next
                // multiplication, so the 64-bit sum cannot overflow however long the number is.
                if (value > 0xFFFFFFFFLL) throw RcError(where_, "number too large");
            }
            if (pos_ == digitsStart) throw RcError(where_, "hexadecimal number without digits");
        } else {
            while (pos_ < line_.size() && IsDigit(line_[pos_])) {
                value = value * 10 + (line_[pos_++] - '0');
                if (value > 0xFFFFFFFFLL) throw RcError(where_, "number too large");
            }
        }
        // Suffix letters are skipped in any number and order and do not affect the value.
        while (pos_ < line_.size() &&
               (line_[pos_] == 'L' || line_[pos_] == 'l' || line_[pos_] == 'U' || line_[pos_] == 'u')) {
            ++pos_;
        }
        // The rest of the word is consumed so that the message shows it whole: 12ab is reported as
        // '12ab' rather than read as 12 and ab.
        if (pos_ < line_.size() && IsIdentChar(line_[pos_])) {
            while (pos_ < line_.size() && IsIdentChar(line_[pos_])) ++pos_;
            throw RcError(where_, "malformed number '" + line_.substr(start, pos_ - start) + "'");
        }
        return value;
    }

    // Held by reference: the line must outlive the scanner, as it does within Tokenize.
    const std::string& line_;
    Location where_;
    size_t pos_ = 0;
};

}  // namespace

// Only the token's text is folded, so `keyword` must be given in upper case. The final length test
// rejects longer words: "Begin" matches BEGIN, "Begins" does not.
bool Token::IsKeyword(const char* keyword) const {
    if (kind != TokenKind::Identifier) return false;
    size_t i = 0;
    for (; keyword[i] != '\0'; ++i) {
        if (i >= text.size()) return false;
        if (std::toupper(static_cast<unsigned char>(text[i])) != keyword[i]) return false;
    }
    return i == text.size();
}

std::vector<Token> Tokenize(const std::string& line, const Location& where) { return LineScanner(line, where).Run(); }

}  // namespace dw::rc

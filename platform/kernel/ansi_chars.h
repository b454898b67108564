// Letters and case in the Windows ANSI character set (code page 1252).
//
// Upper case of a lower-case letter: a-z to A-Z, 0xE0-0xFE (but 0xF7, the division sign) to
// 0xC0-0xDE, 0x9A/0x9C/0x9E to 0x8A/0x8C/0x8E and 0xFF to 0x9F. Sharp s (0xDF), micro sign
// (0xB5) and the small f with hook (0x83) are lower-case letters without an upper case.
#pragma once

#include <string_view>

namespace dw::kernel {

unsigned char AnsiToUpper(unsigned char c);
unsigned char AnsiToLower(unsigned char c);
bool IsAnsiAlpha(unsigned char c);
bool IsAnsiUpper(unsigned char c);
bool IsAnsiLower(unsigned char c);

// Compares byte by byte after folding both sides to upper case; 0 exactly when the texts are
// equal ignoring case. The order is that of the folded byte values.
int CompareIgnoringCase(std::string_view a, std::string_view b);
inline bool EqualIgnoringCase(std::string_view a, std::string_view b) { return CompareIgnoringCase(a, b) == 0; }

}  // namespace dw::kernel

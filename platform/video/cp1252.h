// Text from the keyboard (UTF-8) in the Windows ANSI code page 1252.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace dw::video {

// The cp1252 byte for a Unicode code point; nothing when the code page has no such character.
std::optional<char> CodePointToCp1252(char32_t codePoint);
// Converts UTF-8 text; characters cp1252 cannot hold and malformed sequences are dropped.
std::string Utf8ToCp1252(std::string_view utf8);
// Converts cp1252 text to UTF-8; the five unassigned bytes are dropped.
std::string Cp1252ToUtf8(std::string_view text);

}  // namespace dw::video

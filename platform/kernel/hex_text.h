#pragma once
// Bytes as lower-case hexadecimal text and back: how keys and key hashes stand in the login
// state, the file server's state files and the known-servers file.
#include <charconv>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace dw::kernel {

inline std::string HexText(std::span<const uint8_t> bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string text;
    text.reserve(bytes.size() * 2);
    for (uint8_t byte : bytes) {
        text += digits[byte >> 4];
        text += digits[byte & 15];
    }
    return text;
}

// Fills `bytes` from exactly two hexadecimal digits a byte; false (and `bytes` partly
// written) for any other text.
inline bool ParseHexText(std::string_view text, std::span<uint8_t> bytes) {
    if (text.size() != bytes.size() * 2) return false;
    for (size_t i = 0; i < bytes.size(); ++i) {
        unsigned value = 0;
        auto [end, error] = std::from_chars(text.data() + 2 * i, text.data() + 2 * i + 2, value, 16);
        if (error != std::errc() || end != text.data() + 2 * i + 2) return false;
        bytes[i] = static_cast<uint8_t>(value);
    }
    return true;
}

}  // namespace dw::kernel

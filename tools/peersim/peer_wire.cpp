/*
 * Turns a PeerPacket into its fixed 111 bytes and back, and builds and compares the labels that
 * name desktops. Encoding and decoding share one set of offsets, and both start from a zero-filled
 * buffer, which supplies terminators and padding on the way out and stands in for missing bytes on
 * the way in.
 */
#include "tools/peersim/peer_wire.h"

#include <algorithm>
#include <cstring>

namespace dw::peersim {

namespace {

// The text fields leave no gap: 10 + 68 = 78 and 78 + 33 = 111. Byte 3 is left zero by the encoder
// and ignored by the decoder.
constexpr size_t kTypeOffset = 4;
constexpr size_t kNumberOffset = 6;
constexpr size_t kNameOffset = 10;
constexpr size_t kMessageOffset = 78;

void PutText(std::span<uint8_t> field, const std::string& text) {
    // The last byte is kept for the terminator, so a 70-character name is cut to 67. The field
    // must not be empty, or size() - 1 would wrap around.
    size_t length = std::min(text.size(), field.size() - 1);
    std::memcpy(field.data(), text.data(), length);
}

std::string GetText(std::span<const uint8_t> field) {
    size_t length = 0;
    while (length < field.size() && field[length] != 0) ++length;
    return std::string(reinterpret_cast<const char*>(field.data()), length);
}

char FoldLetter(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

std::array<uint8_t, kPeerPacketSize> EncodePeerPacket(const PeerPacket& packet) {
    std::array<uint8_t, kPeerPacketSize> bytes{};
    bytes[0] = 'D';
    bytes[1] = 'W';
    auto type = static_cast<uint16_t>(packet.type);
    bytes[kTypeOffset] = static_cast<uint8_t>(type);
    bytes[kTypeOffset + 1] = static_cast<uint8_t>(type >> 8);
    for (int i = 0; i < 4; ++i) bytes[kNumberOffset + i] = static_cast<uint8_t>(packet.number >> (8 * i));
    PutText(std::span(bytes).subspan(kNameOffset, kNameFieldSize), packet.name);
    PutText(std::span(bytes).subspan(kMessageOffset, kMessageFieldSize), packet.message);
    return bytes;
}

std::optional<PeerPacket> DecodePeerPacket(std::span<const uint8_t> payload) {
    std::array<uint8_t, kPeerPacketSize> bytes{};
    std::memcpy(bytes.data(), payload.data(), std::min(payload.size(), bytes.size()));
    if (bytes[0] != 'D' || bytes[1] != 'W' || bytes[2] != 0) return std::nullopt;
    uint16_t type = static_cast<uint16_t>(bytes[kTypeOffset] | (bytes[kTypeOffset + 1] << 8));
    // Checked before the cast so that the enum holds only named values; this relies on Note being
    // the highest.
    if (type > static_cast<uint16_t>(PeerPacketType::Note)) return std::nullopt;
    PeerPacket packet;
    packet.type = static_cast<PeerPacketType>(type);
    // Widened before the shift, since a byte of 0x80 or more shifted by 24 would overflow an int.
    for (int i = 0; i < 4; ++i) packet.number |= static_cast<uint32_t>(bytes[kNumberOffset + i]) << (8 * i);
    packet.name = GetText(std::span(bytes).subspan(kNameOffset, kNameFieldSize));
    packet.message = GetText(std::span(bytes).subspan(kMessageOffset, kMessageFieldSize));
    return packet;
}

std::string PeerLabel(const std::string& loginName, uint32_t connectionNumber) {
    return loginName + " (" + std::to_string(connectionNumber) + ")";
}

bool SameText(const std::string& a, const std::string& b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return FoldLetter(x) == FoldLetter(y); });
}

}  // namespace dw::peersim

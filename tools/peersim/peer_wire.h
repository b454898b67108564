// The packet that desktops running the saver exchange, as the simulator reads and writes it:
// 111 bytes, "DW" and a zero byte, the type and number least significant byte first, a
// 68-byte name and a 33-byte message, each a zero-terminated text in a zero-filled field.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace dw::peersim {

inline constexpr uint16_t kSaverSocket = 0x2D19;
inline constexpr uint8_t kPeerPacketType = 4;
inline constexpr size_t kPeerPacketSize = 111;
inline constexpr size_t kNameFieldSize = 68;
inline constexpr size_t kMessageFieldSize = 33;

enum class PeerPacketType : uint16_t { Query = 0, Reply = 1, Note = 2 };

struct PeerPacket {
    PeerPacketType type = PeerPacketType::Query;
    uint32_t number = 0;  // the sender's connection number in a reply, else 0
    std::string name;     // server name (query), login name (reply), sender label (note)
    std::string message;  // the note's message; empty otherwise
};

// The 111 bytes of a packet. A name longer than 67 characters or a message longer than 32 is
// cut so that its field keeps its terminating zero.
std::array<uint8_t, kPeerPacketSize> EncodePeerPacket(const PeerPacket& packet);

// Reads a received payload as a receiving desktop does: the signature must be exactly "DW"
// and a zero byte and the type 0, 1 or 2; texts end at their first zero or at the end of
// their field. Fields that lie beyond a short payload read as zeros.
std::optional<PeerPacket> DecodePeerPacket(std::span<const uint8_t> payload);

// "NAME (NUMBER)", the label that names a desktop.
std::string PeerLabel(const std::string& loginName, uint32_t connectionNumber);

// Whether two names or labels are equal ignoring the case of the letters A to Z.
bool SameText(const std::string& a, const std::string& b);

}  // namespace dw::peersim

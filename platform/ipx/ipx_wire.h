// The IPX header on the wire inside a UDP datagram: 30 bytes, multi-byte fields high-low,
// checksum FF FF, length = 30 + data length.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "platform/ipx/ipv4_endpoint.h"
#include "nwipxspx.h"

namespace dw::ipx {

inline constexpr size_t kHeaderSize = sizeof(IPXHeader);
inline constexpr size_t kMaxDataSize = 65535 - kHeaderSize;
inline constexpr uint16_t kNoChecksum = 0xFFFF;

// Reads and writes a two-byte high-low value stored in a WORD field or in bytes.
uint16_t ReadHighLow(const void* bytes);
void WriteHighLow(void* bytes, uint16_t value);

// A received IPX packet with the UDP endpoint it came from.
struct IpxPacket {
    IPXHeader header{};
    std::vector<uint8_t> data;
    UdpEndpoint from;

    uint16_t destinationSocket() const { return ReadHighLow(&header.destSocket); }
    uint16_t sourceSocket() const { return ReadHighLow(&header.sourceSocket); }
    NodeAddress sourceNode() const;
    NodeAddress destinationNode() const;
};

// Builds the datagram: the header with checksum FF FF and the length filled, then the data.
std::vector<uint8_t> EncodeDatagram(const IPXHeader& header, std::span<const uint8_t> data);

// Parses a datagram of `size` bytes received from `from`. Returns nullopt for a datagram that
// is shorter than a header, whose length field is below 30 or beyond the datagram, or whose
// source node is not 00 00 followed by the IPv4 address it came from.
std::optional<IpxPacket> DecodeDatagram(std::span<const uint8_t> datagram, const UdpEndpoint& from);

}  // namespace dw::ipx

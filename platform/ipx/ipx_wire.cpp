/*
 * Converts between an IPX header with its data and the bytes of a UDP datagram. Encoding fills the
 * checksum and length in a copy of the header, and decoding accepts a datagram only after its
 * length and source node are checked.
 */
#include "platform/ipx/ipx_wire.h"

#include <algorithm>
#include <cstring>

namespace dw::ipx {

uint16_t ReadHighLow(const void* bytes) {
    const auto* b = static_cast<const uint8_t*>(bytes);
    return static_cast<uint16_t>((b[0] << 8) | b[1]);
}

void WriteHighLow(void* bytes, uint16_t value) {
    auto* b = static_cast<uint8_t*>(bytes);
    b[0] = static_cast<uint8_t>(value >> 8);
    b[1] = static_cast<uint8_t>(value);
}

NodeAddress IpxPacket::sourceNode() const {
    NodeAddress node;
    std::memcpy(node.data(), header.sourceNode, node.size());
    return node;
}

NodeAddress IpxPacket::destinationNode() const {
    NodeAddress node;
    std::memcpy(node.data(), header.destNode, node.size());
    return node;
}

std::vector<uint8_t> EncodeDatagram(const IPXHeader& header, std::span<const uint8_t> data) {
    IPXHeader wire = header;
    WriteHighLow(&wire.checksum, kNoChecksum);
    // Five data bytes give 30 + 5 = 35, stored as 00 23. The sum fits the 16-bit field for data up
    // to kMaxDataSize.
    WriteHighLow(&wire.length, static_cast<uint16_t>(kHeaderSize + data.size()));
    std::vector<uint8_t> datagram(kHeaderSize + data.size());
    std::memcpy(datagram.data(), &wire, kHeaderSize);
    std::copy(data.begin(), data.end(), datagram.begin() + kHeaderSize);
    return datagram;
}

std::optional<IpxPacket> DecodeDatagram(std::span<const uint8_t> datagram, const UdpEndpoint& from) {
    if (datagram.size() < kHeaderSize) return std::nullopt;
    IpxPacket packet;
    std::memcpy(&packet.header, datagram.data(), kHeaderSize);
    size_t length = ReadHighLow(&packet.header.length);
    // Both bounds must hold before the data is cut out below. A 40-byte datagram with length 35
    // yields 5 data bytes, and the last 5 bytes are ignored.
    if (length < kHeaderSize || length > datagram.size()) return std::nullopt;
    if (packet.sourceNode() != NodeOf(from.address)) return std::nullopt;
    packet.data.assign(datagram.begin() + kHeaderSize, datagram.begin() + length);
    packet.from = from;
    return packet;
}

}  // namespace dw::ipx

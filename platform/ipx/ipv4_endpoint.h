// IPv4 addresses and UDP endpoints as IPX-in-UDP uses them: a node number is 00 00 followed by
// the workstation's IPv4 address, so the two convert into each other.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

struct sockaddr_in;

namespace dw::ipx {

using NodeAddress = std::array<uint8_t, 6>;
using NetworkNumber = std::array<uint8_t, 4>;

inline constexpr NodeAddress kBroadcastNode = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

// An IPv4 address in host byte order.
struct Ipv4 {
    uint32_t value = 0;
    friend bool operator==(Ipv4, Ipv4) = default;
    bool isLoopback() const { return (value >> 24) == 127; }
};

struct UdpEndpoint {
    Ipv4 address;
    uint16_t port = 0;
    friend bool operator==(const UdpEndpoint&, const UdpEndpoint&) = default;
};

// "a.b.c.d" with four decimal parts of 0 to 255; nothing else.
std::optional<Ipv4> ParseIpv4(std::string_view text);
std::string FormatIpv4(Ipv4 address);

NodeAddress NodeOf(Ipv4 address);
// The IPv4 address inside a node number of the form 00 00 a b c d; nullopt for any other node
// (the broadcast node, the zero node, or a node with nonzero leading bytes).
std::optional<Ipv4> Ipv4OfNode(const NodeAddress& node);

// Network numbers as NET.CFG writes them: one to eight hexadecimal digits.
std::optional<NetworkNumber> ParseNetworkNumber(std::string_view text);
std::string FormatNetworkNumber(const NetworkNumber& network);

// A decimal UDP port, 1 to 65535.
std::optional<uint16_t> ParsePort(std::string_view text);

sockaddr_in ToSockaddr(const UdpEndpoint& endpoint);
UdpEndpoint FromSockaddr(const sockaddr_in& address);

}  // namespace dw::ipx

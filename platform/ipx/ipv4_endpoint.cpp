/*
 * Converts IPv4 addresses, network numbers and ports between text, integers, byte arrays and
 * sockaddr_in. The parsers share one strict number reader and answer nullopt for text they cannot
 * take whole. Integers stay in host byte order throughout, and the swap to network order happens
 * in the two sockaddr functions.
 */
#include "platform/ipx/ipv4_endpoint.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <charconv>
#include <cstdio>

namespace dw::ipx {

namespace {

// The whole text must be digits of the base: from_chars takes no sign or leading space for an
// unsigned value, and the check on ptr refuses trailing characters. T must be able to hold
// maximum.
template <typename T>
std::optional<T> ParseUnsigned(std::string_view text, int base, T maximum) {
    // Ten digits stay far below the 64-bit limit in base 10 and base 16, so value cannot overflow.
    if (text.empty() || text.size() > 10) return std::nullopt;
    uint64_t value = 0;
    const char* end = text.data() + text.size();
    auto [ptr, error] = std::from_chars(text.data(), end, value, base);
    if (error != std::errc() || ptr != end || value > maximum) return std::nullopt;
    return static_cast<T>(value);
}

}  // namespace

std::optional<Ipv4> ParseIpv4(std::string_view text) {
    uint32_t value = 0;
    for (int part = 0; part < 4; ++part) {
        // The last part takes all the text that remains, so a fourth dot lands among its digits
        // and is refused there.
        size_t dot = part < 3 ? text.find('.') : text.size();
        if (dot == std::string_view::npos) return std::nullopt;
        std::string_view digits = text.substr(0, dot);
        if (digits.size() > 3) return std::nullopt;
        auto byte = ParseUnsigned<uint32_t>(digits, 10, 255);
        if (!byte) return std::nullopt;
        value = (value << 8) | *byte;
        text.remove_prefix(part < 3 ? dot + 1 : dot);
    }
    return Ipv4{value};
}

std::string FormatIpv4(Ipv4 address) {
    char text[16];
    std::snprintf(text, sizeof text, "%u.%u.%u.%u", (address.value >> 24) & 0xFF, (address.value >> 16) & 0xFF,
                  (address.value >> 8) & 0xFF, address.value & 0xFF);
    return text;
}

NodeAddress NodeOf(Ipv4 address) {
    return {0,
            0,
            static_cast<uint8_t>(address.value >> 24),
            static_cast<uint8_t>(address.value >> 16),
            static_cast<uint8_t>(address.value >> 8),
            static_cast<uint8_t>(address.value)};
}

std::optional<Ipv4> Ipv4OfNode(const NodeAddress& node) {
    if (node[0] != 0 || node[1] != 0) return std::nullopt;
    uint32_t value = (uint32_t{node[2]} << 24) | (uint32_t{node[3]} << 16) | (uint32_t{node[4]} << 8) | node[5];
    if (value == 0) return std::nullopt;
    return Ipv4{value};
}

// Short text fills the number from the right: "1F" gives the bytes 00 00 00 1F. Empty text is
// refused by ParseUnsigned.
std::optional<NetworkNumber> ParseNetworkNumber(std::string_view text) {
    if (text.size() > 8) return std::nullopt;
    auto value = ParseUnsigned<uint32_t>(text, 16, 0xFFFFFFFFu);
    if (!value) return std::nullopt;
    return NetworkNumber{static_cast<uint8_t>(*value >> 24), static_cast<uint8_t>(*value >> 16),
                         static_cast<uint8_t>(*value >> 8), static_cast<uint8_t>(*value)};
}

std::string FormatNetworkNumber(const NetworkNumber& network) {
    char text[9];
    std::snprintf(text, sizeof text, "%02X%02X%02X%02X", network[0], network[1], network[2], network[3]);
    return text;
}

std::optional<uint16_t> ParsePort(std::string_view text) {
    // Parsed as 32 bits and checked against 65535 first, so the narrowing below loses nothing.
    auto port = ParseUnsigned<uint32_t>(text, 10, 65535);
    if (!port || *port == 0) return std::nullopt;
    return static_cast<uint16_t>(*port);
}

sockaddr_in ToSockaddr(const UdpEndpoint& endpoint) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(endpoint.port);
    address.sin_addr.s_addr = htonl(endpoint.address.value);
    return address;
}

UdpEndpoint FromSockaddr(const sockaddr_in& address) {
    return {Ipv4{ntohl(address.sin_addr.s_addr)}, ntohs(address.sin_port)};
}

}  // namespace dw::ipx

// A workstation's IPX settings: section [IPX] of NET.CFG in the Windows directory.
//   Address    this workstation's IPv4 address (required)
//   Broadcast  the segment's IPv4 broadcast address (default: 127.255.255.255 for a loopback
//              address, else the broadcast address of the interface that has Address, else
//              255.255.255.255)
//   Port       the UDP port of the segment (default 213)
//   Network    the IPX network number, hexadecimal (default 0)
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/ipx/ipv4_endpoint.h"

namespace dw::ipx {

inline constexpr uint16_t kDefaultUdpPort = 213;
inline constexpr const char* kNetCfgFile = "NET.CFG";

struct IpxConfig {
    Ipv4 address;
    Ipv4 broadcast;
    uint16_t port = kDefaultUdpPort;
    NetworkNumber network{};

    NodeAddress node() const { return NodeOf(address); }
};

Ipv4 DefaultBroadcast(Ipv4 address);

// Builds a configuration from its texts; an empty text takes the default (Address has none).
// On failure returns nullopt and describes the bad value in *problem.
std::optional<IpxConfig> MakeIpxConfig(std::string_view address, std::string_view broadcast, std::string_view port,
                                       std::string_view network, std::string* problem);

// Reads [IPX] of NET.CFG through the private-profile functions. On failure *problem names the
// file and what is wrong: the file itself (missing, unreadable, not a regular file, no [IPX]
// section) or the key that is malformed, with its value.
std::optional<IpxConfig> LoadIpxConfig(std::string* problem);

}  // namespace dw::ipx

/*
 * Turns the [IPX] texts of NET.CFG into a checked IpxConfig. LoadIpxConfig() first looks at the
 * file itself, then reads the four keys as text and hands them to MakeIpxConfig(), which parses
 * them and fills in defaults. The first problem found ends the work and is described in *problem,
 * and DefaultBroadcast() is asked only when no broadcast address is given.
 */
#include "platform/ipx/net_config.h"

#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include "platform/kernel/profile_document.h"
#include "platform/kernel/regular_file.h"
#include "platform/kernel/windows_directory.h"
#include "win16/kernel.h"

namespace dw::ipx {

Ipv4 DefaultBroadcast(Ipv4 address) {
    if (address.isLoopback()) return Ipv4{0x7FFFFFFFu};
    Ipv4 broadcast{0xFFFFFFFFu};
    ifaddrs* list = nullptr;
    // If the interfaces cannot be listed, or none matches below, the result stays 255.255.255.255.
    if (getifaddrs(&list) != 0) return broadcast;
    for (ifaddrs* entry = list; entry; entry = entry->ifa_next) {
        if (!entry->ifa_addr || entry->ifa_addr->sa_family != AF_INET) continue;
        // The broadcast address is only meaningful with IFF_BROADCAST set, because a
        // point-to-point interface keeps its peer's address in the same place.
        if (!(entry->ifa_flags & IFF_BROADCAST) || !entry->ifa_broadaddr) continue;
        const auto* own = reinterpret_cast<const sockaddr_in*>(entry->ifa_addr);
        if (FromSockaddr(*own).address != address) continue;
        broadcast = FromSockaddr(*reinterpret_cast<const sockaddr_in*>(entry->ifa_broadaddr)).address;
        break;
    }
    freeifaddrs(list);
    return broadcast;
}

std::optional<IpxConfig> MakeIpxConfig(std::string_view address, std::string_view broadcast, std::string_view port,
                                       std::string_view network, std::string* problem) {
    IpxConfig config;
    auto own = ParseIpv4(address);
    if (!own || own->value == 0) {
        *problem = address.empty() ? "no IPX address is set ([IPX] Address)"
                                   : "[IPX] Address \"" + std::string(address) + "\" is not an IPv4 address";
        return std::nullopt;
    }
    config.address = *own;
    if (broadcast.empty()) {
        config.broadcast = DefaultBroadcast(config.address);
    } else if (auto value = ParseIpv4(broadcast)) {
        config.broadcast = *value;
    } else {
        *problem = "[IPX] Broadcast \"" + std::string(broadcast) + "\" is not an IPv4 address";
        return std::nullopt;
    }
    // An empty port or network text leaves the value that IpxConfig starts with, 213 and 0.
    if (!port.empty()) {
        auto value = ParsePort(port);
        if (!value) {
            *problem = "[IPX] Port \"" + std::string(port) + "\" is not a number from 1 to 65535";
            return std::nullopt;
        }
        config.port = *value;
    }
    if (!network.empty()) {
        auto value = ParseNetworkNumber(network);
        if (!value) {
            *problem = "[IPX] Network \"" + std::string(network) + "\" is not a hexadecimal network number";
            return std::nullopt;
        }
        config.network = *value;
    }
    return config;
}

std::optional<IpxConfig> LoadIpxConfig(std::string* problem) {
    // The file itself first, so that a missing, unreadable or odd file is named as what it is
    // rather than read as a file without an address.
    const kernel::FileRead file =
        kernel::ReadRegularFile(kernel::ResolveWindowsFile(kNetCfgFile), kernel::kMaxProfileSize);
    if (file.status == kernel::FileReadStatus::Missing) {
        *problem = file.problem + " (it needs an [IPX] section with this workstation's Address)";
        return std::nullopt;
    }
    // A file that is too large is not refused here; it goes on to the key reads below.
    if (!file.ok() && file.status != kernel::FileReadStatus::TooLarge) {
        *problem = file.problem;
        return std::nullopt;
    }
    // A missing key reads as an empty text, which MakeIpxConfig() takes as a request for the
    // default. The buffer holds 63 characters and the terminator, so a longer value is cut.
    auto read = [](const char* key) {
        char value[64] = {};
        GetPrivateProfileString("IPX", key, "", value, sizeof value, kNetCfgFile);
        return std::string(value);
    };
    const std::string path = kernel::ResolveWindowsFile(kNetCfgFile);
    const std::string address = read("Address");
    // An address that was read already proves the section exists, so the contents are searched
    // only without one. A section that has other keys but no Address passes here and gets the
    // missing address message from MakeIpxConfig().
    if (address.empty() && kernel::ProfileDocument(file.contents).Keys("IPX").empty()) {
        *problem = path + " has no [IPX] section (it needs this workstation's Address)";
        return std::nullopt;
    }
    // A value that is wrong is named with the file it is in: every problem names the file.
    auto config = MakeIpxConfig(address, read("Broadcast"), read("Port"), read("Network"), problem);
    if (!config) *problem = path + ": " + *problem;
    return config;
}

}  // namespace dw::ipx

// The UDP side of one IPX socket binding of a workstation.
//
// A well-known binding (the one that others address by a fixed IPX socket number) owns the
// workstation's Address:Port and shares the segment's Broadcast:Port with every other
// workstation process of the machine, so that each of them gets a copy of every broadcast. A
// dynamic binding owns an ephemeral UDP port on Address and hears only directed answers.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "platform/ipx/ipx_wire.h"
#include "platform/ipx/net_config.h"
#include "platform/ipx/udp_socket.h"

namespace dw::ipx {

class IpxTransport {
public:
    enum class Kind { WellKnown, Dynamic };

    // Returns null and sets *error to the errno value of the failed bind (EADDRINUSE when
    // another process holds the workstation's port).
    static std::unique_ptr<IpxTransport> Open(const IpxConfig& config, Kind kind, int* error);

    const IpxConfig& config() const { return config_; }
    Kind kind() const { return kind_; }
    UdpEndpoint localEndpoint() const { return unicast_.localEndpoint(); }
    UdpEndpoint broadcastEndpoint() const { return {config_.broadcast, config_.port}; }
    std::vector<int> fds() const;

    // Sends one packet to `to`. The checksum, length and source network and node are filled
    // here; every other header field is the caller's. Returns 0 or the errno value.
    int send(const IPXHeader& header, std::span<const uint8_t> data, const UdpEndpoint& to) const;

    // Reads every datagram waiting on fd (one of fds()) and hands each valid packet addressed
    // to this node (or to the broadcast node) to sink. Malformed packets and packets whose
    // source node is not the address they came from are dropped.
    void drain(int fd, const std::function<void(IpxPacket&&)>& sink);

    // Waits up to timeoutMs for the next valid packet on any of this binding's sockets (for
    // programs that read their binding directly instead of through drain()).
    std::optional<IpxPacket> receive(int timeoutMs);

private:
    IpxTransport(const IpxConfig& config, Kind kind, UdpSocket unicast, std::optional<UdpSocket> broadcast);

    IpxConfig config_;
    Kind kind_;
    UdpSocket unicast_;
    std::optional<UdpSocket> broadcast_;
    std::vector<uint8_t> buffer_;
    std::deque<IpxPacket> pending_;  // read by receive() but not yet returned
};

}  // namespace dw::ipx

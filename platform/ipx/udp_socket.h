// One UDP socket, owned: opened bound, closed on destruction.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "platform/ipx/ipv4_endpoint.h"

namespace dw::ipx {

class UdpSocket {
public:
    enum class Sharing {
        Exclusive,  // the address and port belong to this socket alone
        Shared,     // every socket bound the same way gets a copy of each broadcast
    };

    // Binds to endpoint (port 0: an ephemeral port). Returns nullopt and sets *error to the
    // errno value when the socket cannot be made or bound.
    static std::optional<UdpSocket> Bind(const UdpEndpoint& endpoint, Sharing sharing, int* error);

    UdpSocket(UdpSocket&& other) noexcept;
    UdpSocket& operator=(UdpSocket&& other) noexcept;
    UdpSocket(const UdpSocket&) = delete;
    UdpSocket& operator=(const UdpSocket&) = delete;
    ~UdpSocket();

    int fd() const { return fd_; }
    UdpEndpoint localEndpoint() const;

    // Sends one datagram; returns 0 or the errno value.
    int sendTo(std::span<const uint8_t> datagram, const UdpEndpoint& to) const;

    // Reads one waiting datagram without blocking. Returns its full size (which may exceed the
    // buffer; the rest is lost), or nullopt when nothing is waiting.
    std::optional<size_t> receive(std::span<uint8_t> buffer, UdpEndpoint* from) const;

private:
    explicit UdpSocket(int fd) : fd_(fd) {}
    int fd_ = -1;
};

// Waits until one of the descriptors is readable or timeoutMs passes (-1: no limit).
// Returns false on timeout.
bool WaitReadable(std::span<const int> fds, int timeoutMs);

}  // namespace dw::ipx

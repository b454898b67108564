/*
 * Carries IPX packets over UDP for one binding. Open() makes the sockets, send() stamps the
 * workstation's own address on a header and sends from the unicast socket, and drain() decodes and
 * filters what has arrived. receive() is built on drain(): it parks the packets in pending_ and
 * returns them one at a time. Both read into the shared buffer_.
 */
#include "platform/ipx/ipx_transport.h"

#include <chrono>
#include <cstring>

namespace dw::ipx {

IpxTransport::IpxTransport(const IpxConfig& config, Kind kind, UdpSocket unicast, std::optional<UdpSocket> broadcast)
    : config_(config), kind_(kind), unicast_(std::move(unicast)), broadcast_(std::move(broadcast)), buffer_(65536) {}

std::unique_ptr<IpxTransport> IpxTransport::Open(const IpxConfig& config, Kind kind, int* error) {
    if (kind == Kind::Dynamic) {
        auto unicast = UdpSocket::Bind({config.address, 0}, UdpSocket::Sharing::Exclusive, error);
        if (!unicast) return nullptr;
        return std::unique_ptr<IpxTransport>(new IpxTransport(config, kind, std::move(*unicast), std::nullopt));
    }
    auto unicast = UdpSocket::Bind({config.address, config.port}, UdpSocket::Sharing::Exclusive, error);
    if (!unicast) return nullptr;
    // If this bind fails, the unicast socket opened above is closed as it goes out of scope, so no
    // half-open binding is left holding the port.
    auto broadcast = UdpSocket::Bind({config.broadcast, config.port}, UdpSocket::Sharing::Shared, error);
    if (!broadcast) return nullptr;
    return std::unique_ptr<IpxTransport>(new IpxTransport(config, kind, std::move(*unicast), std::move(broadcast)));
}

std::vector<int> IpxTransport::fds() const {
    std::vector<int> fds{unicast_.fd()};
    if (broadcast_) fds.push_back(broadcast_->fd());
    return fds;
}

int IpxTransport::send(const IPXHeader& header, std::span<const uint8_t> data, const UdpEndpoint& to) const {
    IPXHeader filled = header;
    std::memcpy(filled.sourceNetwork, config_.network.data(), 4);
    NodeAddress node = config_.node();
    std::memcpy(filled.sourceNode, node.data(), 6);
    return unicast_.sendTo(EncodeDatagram(filled, data), to);
}

void IpxTransport::drain(int fd, const std::function<void(IpxPacket&&)>& sink) {
    const UdpSocket* socket =
        fd == unicast_.fd() ? &unicast_ : (broadcast_ && fd == broadcast_->fd() ? &*broadcast_ : nullptr);
    if (!socket) return;
    UdpEndpoint from;
    // The sockets do not block, so the loop ends once the queue is empty; a dropped packet only
    // moves it on to the next datagram.
    while (auto size = socket->receive(buffer_, &from)) {
        if (*size > buffer_.size()) continue;  // longer than any IPX packet can be
        auto packet = DecodeDatagram(std::span(buffer_).first(*size), from);
        if (!packet) continue;
        NodeAddress destination = packet->destinationNode();
        if (destination != config_.node() && destination != kBroadcastNode) continue;
        sink(std::move(*packet));
    }
}

std::optional<IpxPacket> IpxTransport::receive(int timeoutMs) {
    using Clock = std::chrono::steady_clock;
    // The deadline is fixed once, so packets that drain() drops cannot extend the wait. With a
    // timeout of 0 or less the sockets are still read once before giving up.
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        if (pending_.empty()) {
            for (int fd : fds()) drain(fd, [&](IpxPacket&& packet) { pending_.push_back(std::move(packet)); });
        }
        if (!pending_.empty()) {
            IpxPacket packet = std::move(pending_.front());
            pending_.pop_front();
            return packet;
        }
        // The cast rounds down, so a remainder under one millisecond counts as 0 and ends the
        // wait.
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) return std::nullopt;
        auto descriptors = fds();
        if (!WaitReadable(descriptors, static_cast<int>(left))) return std::nullopt;
    }
}

}  // namespace dw::ipx

/*
 * Owns a nonblocking IPv4 UDP socket and wraps its system calls. Bind() is the way to get one, and
 * moving it hands the descriptor on, leaving -1 behind so that it is closed once. Sending may wait
 * briefly for room, while receiving returns at once; WaitReadable() does the waiting for readers,
 * on several descriptors together.
 */
#include "platform/ipx/udp_socket.h"

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <utility>
#include <vector>

namespace dw::ipx {

std::optional<UdpSocket> UdpSocket::Bind(const UdpEndpoint& endpoint, Sharing sharing, int* error) {
    int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        *error = errno;
        return std::nullopt;
    }
    // From here the object owns fd, so a failed bind closes it on return. The errno value is
    // copied out before that close can change it.
    UdpSocket socket(fd);
    int one = 1;
    // Every socket may send broadcasts; sharing lets each workstation process of the machine
    // bind the segment's broadcast address and receive its own copy.
    setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &one, sizeof one);
    // Both options must be set before bind(), which is where the kernel decides whether the
    // address may be shared.
    if (sharing == Sharing::Shared) {
        setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        setsockopt(fd, SOL_SOCKET, SO_REUSEPORT, &one, sizeof one);
    }
    sockaddr_in address = ToSockaddr(endpoint);
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        *error = errno;
        return std::nullopt;
    }
    return socket;
}

UdpSocket::UdpSocket(UdpSocket&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

UdpSocket& UdpSocket::operator=(UdpSocket&& other) noexcept {
    if (this != &other) {
        // The descriptor held so far is closed first, or it would leak when overwritten.
        if (fd_ >= 0) ::close(fd_);
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

UdpSocket::~UdpSocket() {
    if (fd_ >= 0) ::close(fd_);
}

// Asks the kernel rather than remembering the endpoint given to Bind(), because a socket bound to
// port 0 learns its real port only from there.
UdpEndpoint UdpSocket::localEndpoint() const {
    sockaddr_in address{};
    socklen_t length = sizeof address;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length);
    return FromSockaddr(address);
}

int UdpSocket::sendTo(std::span<const uint8_t> datagram, const UdpEndpoint& to) const {
    sockaddr_in address = ToSockaddr(to);
    for (;;) {
        ssize_t sent = ::sendto(fd_, datagram.data(), datagram.size(), MSG_NOSIGNAL,
                                reinterpret_cast<const sockaddr*>(&address), sizeof address);
        if (sent >= 0) return 0;
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
            // The send queue is full for a moment; wait for room rather than lose the packet.
            pollfd entry{fd_, POLLOUT, 0};
            // Room within 1000 ms leads to another try; otherwise the send is given up and an
            // errno value returned.
            if (::poll(&entry, 1, 1000) > 0) continue;
        }
        return errno;
    }
}

std::optional<size_t> UdpSocket::receive(std::span<uint8_t> buffer, UdpEndpoint* from) const {
    sockaddr_in address{};
    socklen_t length = sizeof address;
    for (;;) {
        // MSG_TRUNC makes the call report the datagram's real length: 3000 bytes read into a
        // 1000-byte buffer return 3000, with 1000 stored. Callers must compare the size with their
        // buffer before using it.
        ssize_t size =
            ::recvfrom(fd_, buffer.data(), buffer.size(), MSG_TRUNC, reinterpret_cast<sockaddr*>(&address), &length);
        if (size >= 0) {
            *from = FromSockaddr(address);
            return static_cast<size_t>(size);
        }
        if (errno == EINTR) continue;
        return std::nullopt;
    }
}

bool WaitReadable(std::span<const int> fds, int timeoutMs) {
    std::vector<pollfd> entries;
    for (int fd : fds) entries.push_back({fd, POLLIN, 0});
    for (;;) {
        int ready = ::poll(entries.data(), entries.size(), timeoutMs);
        // poll() also counts a descriptor with an error condition, so true does not promise a
        // datagram.
        if (ready > 0) return true;
        if (ready == 0) return false;
        if (errno != EINTR) return false;
    }
}

}  // namespace dw::ipx

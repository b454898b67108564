// Helpers shared by the IPX, NetWare shell and file server tests (header only; no test
// program of its own): UDP ports that concurrent test processes do not share, plain sockets
// and hand-made datagrams, and a file server running on a thread. Temporary folders, NET.CFG
// and waiting with a bound are in ../common.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

#include "platform/ipx/ipv4_endpoint.h"
#include "platform/ipx/ipx_wire.h"
#include "platform/ipx/net_config.h"
#include "platform/ipx/udp_socket.h"
#include "tests/support/desk_login.h"
#include "tests/support/temp_folder.h"
#include "tests/support/wait_for.h"

namespace nwtest {

// A UDP port for this test process: different for concurrently running test processes (it
// comes from the process id) and for the `slot`s used inside one test; below the ephemeral
// range, so that no client socket of the machine holds it by chance.
inline uint16_t TestPort(int slot = 0) { return static_cast<uint16_t>(10000 + (::getpid() * 7 + slot) % 22000); }

inline dw::ipx::Ipv4 Loopback(int host) { return dw::ipx::Ipv4{0x7F000000u | static_cast<uint32_t>(host)}; }

// Points the platform's Windows directory at `directory` for this process.
inline void UseWindowsDirectory(const std::string& directory) { ::setenv("DW_WINDIR", directory.c_str(), 1); }

// A plain UDP socket of the test, for reading what the stand-ins put on the wire and for
// putting hand-made datagrams on it.
class PlainSocket {
public:
    PlainSocket(dw::ipx::UdpEndpoint endpoint, bool shared = false) {
        int error = 0;
        auto socket = dw::ipx::UdpSocket::Bind(
            endpoint, shared ? dw::ipx::UdpSocket::Sharing::Shared : dw::ipx::UdpSocket::Sharing::Exclusive, &error);
        if (socket) socket_ = std::make_unique<dw::ipx::UdpSocket>(std::move(*socket));
    }
    bool valid() const { return socket_ != nullptr; }
    dw::ipx::UdpEndpoint endpoint() const { return socket_->localEndpoint(); }

    // The next datagram within timeoutMs, or an empty vector.
    std::vector<uint8_t> receive(int timeoutMs = 5000, dw::ipx::UdpEndpoint* from = nullptr) {
        int fd = socket_->fd();
        std::vector<uint8_t> buffer(65536);
        dw::ipx::UdpEndpoint source;
        if (!dw::ipx::WaitReadable({&fd, 1}, timeoutMs)) return {};
        auto size = socket_->receive(buffer, &source);
        if (!size) return {};
        buffer.resize(*size);
        if (from) *from = source;
        return buffer;
    }
    void send(const std::vector<uint8_t>& datagram, dw::ipx::UdpEndpoint to) { socket_->sendTo(datagram, to); }

private:
    std::unique_ptr<dw::ipx::UdpSocket> socket_;
};

// A hand-made IPX datagram: header fields as given, checksum FF FF and length filled.
inline std::vector<uint8_t> Datagram(const dw::ipx::NodeAddress& sourceNode, uint16_t sourceSocket,
                                     const dw::ipx::NodeAddress& destNode, uint16_t destSocket,
                                     const std::vector<uint8_t>& data, uint8_t packetType = 4) {
    IPXHeader header{};
    header.packetType = packetType;
    std::memcpy(header.sourceNode, sourceNode.data(), 6);
    std::memcpy(header.destNode, destNode.data(), 6);
    dw::ipx::WriteHighLow(&header.sourceSocket, sourceSocket);
    dw::ipx::WriteHighLow(&header.destSocket, destSocket);
    return dw::ipx::EncodeDatagram(header, data);
}

}  // namespace nwtest

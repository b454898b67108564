// Asks a file server questions from a UDP port of the workstation's own (a dynamic IPX socket):
// each request goes out up to kAttempts times and waits kAttemptTimeoutMs for its reply, so a
// question never takes longer than kAttempts * kAttemptTimeoutMs.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/ipx/ipx_transport.h"
#include "platform/netware/fileserver_protocol.h"

namespace dw::netware {

inline constexpr int kAttempts = 3;
inline constexpr int kAttemptTimeoutMs = 250;

// Where a file server is: its UDP endpoint and its IPX network.
struct ServerLocation {
    ipx::UdpEndpoint endpoint;
    ipx::NetworkNumber network{};
};

struct FoundServer {
    std::string name;  // as the server spells it
    PublicKey key{};   // the server's login key
    ServerLocation location;
};

class FileServerClient {
public:
    // Binds an ephemeral UDP port on the workstation's address; null (with *error the errno
    // value) when that fails.
    static std::unique_ptr<FileServerClient> Open(const ipx::IpxConfig& config, int* error);

    // Sends the request (its id, and for a connection's request its counter, are set here) and
    // returns the server's reply to exactly that request, or nullopt when none came. A
    // connection's request is sent with a MAC under request.key and takes only an answer
    // authenticated under the same key for that request.
    std::optional<Reply> ask(Request request, const ServerLocation& server);

    // Asks "which server is NAME": directed to `address` when given, else broadcast on the
    // segment. Returns the first server that answers for that name.
    std::optional<FoundServer> find(const std::string& name, std::optional<ipx::Ipv4> address);

    uint16_t socketNumber() const { return socket_; }

private:
    FileServerClient(std::unique_ptr<ipx::IpxTransport> transport, uint16_t socket);
    std::optional<ipx::IpxPacket> exchange(Request request, const ServerLocation& to, bool broadcast,
                                           const std::function<bool(const ipx::IpxPacket&, const Reply&)>& wanted,
                                           Reply* reply);

    std::unique_ptr<ipx::IpxTransport> transport_;
    uint16_t socket_;
};

}  // namespace dw::netware

// The file server's answers: one received IPX packet in, at most one reply out. No sockets
// here; the server loop reads and sends.
//
// Questions: which server is NAME (answered only by the server of that name), log in, log
// out, is my connection alive, connection information, connection address, server name.
// Every question but the first two must carry a connection number, that connection's session
// key and come from that connection's node; anything else, and anything malformed, gets no
// answer at all.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "ipx/ipx_wire.h"
#include "lib/accounts.h"
#include "lib/connection_table.h"
#include "lib/login_seal.h"
#include "netware/fileserver_protocol.h"

namespace dw::fileserver {

struct Outgoing {
    IPXHeader header{};   // destination fields and source socket; the transport fills the rest
    std::vector<uint8_t> data;
    ipx::UdpEndpoint to;
};

// Fills the buffer with unpredictable bytes; false when it cannot.
using RandomSource = std::function<bool(std::span<uint8_t>)>;
bool SystemRandom(std::span<uint8_t> bytes);

class FileServer {
public:
    FileServer(std::string name, KeyPair keys, size_t capacity = kDefaultConnectionCapacity,
               RandomSource random = SystemRandom);

    void setAccounts(AccountFile accounts) { accounts_ = std::move(accounts); }
    std::optional<Outgoing> handle(const ipx::IpxPacket& packet);

    const std::string& name() const { return name_; }
    const KeyPair& keys() const { return keys_; }
    const ConnectionTable& connections() const { return connections_; }

private:
    std::optional<netware::Reply> answer(const netware::Request& request, const ipx::IpxPacket& packet);
    std::optional<netware::Reply> login(const netware::Request& request, const ipx::IpxPacket& packet);
    void remember(const netware::PublicKey& clientKey, uint32_t connection);

    struct RecentLogin {
        netware::PublicKey clientKey;
        uint32_t connection;
    };

    std::string name_;
    KeyPair keys_;
    ConnectionTable connections_;
    AccountFile accounts_;
    RandomSource random_;
    std::deque<RecentLogin> recentLogins_;   // answers a repeated log-in request the same way
};

}  // namespace dw::fileserver

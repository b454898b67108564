// The server's connections: number, login name as created, the workstation's network and
// node, the time of login and a hash of the session key (never the key). Numbers run from 1 to
// the table's capacity; a log-in takes the lowest free number. A workstation address holds at
// most one connection.
#pragma once

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "platform/ipx/ipv4_endpoint.h"
#include "fileserver/common/login_seal.h"
#include "platform/netware/fileserver_protocol.h"

namespace dw::fileserver {

inline constexpr size_t kDefaultConnectionCapacity = 1000;

struct Connection {
    uint32_t number = 0;
    std::string loginName;
    uint32_t objectId = 0;
    ipx::NetworkNumber network{};
    ipx::NodeAddress node{};
    std::time_t loginTime = 0;
    std::time_t lastUse = 0;  // the last request it made (its log-in at first)
    KeyHash keyHash{};
};

class ConnectionTable {
public:
    explicit ConnectionTable(size_t capacity = kDefaultConnectionCapacity) : slots_(capacity) {}

    // Adds a connection under the lowest free number; null when the table is full.
    const Connection* add(Connection connection);
    // Puts a connection back under its own number (a restart); false when that number is out
    // of range or taken.
    bool restore(const Connection& connection);
    const Connection* find(uint32_t number) const;
    // The connection `number` when `key` is its session key and `node` its workstation.
    const Connection* authenticate(uint32_t number, const netware::SessionKey& key, const ipx::NodeAddress& node) const;
    bool remove(uint32_t number);
    // Notes a request of connection `number` at `when`.
    void used(uint32_t number, std::time_t when);
    // Ends the connection of the workstation at network and node, if it has one.
    bool removeAt(const ipx::NetworkNumber& network, const ipx::NodeAddress& node);
    std::vector<Connection> all() const;
    size_t size() const { return used_; }
    size_t capacity() const { return slots_.size(); }

private:
    std::vector<std::optional<Connection>> slots_;
    size_t used_ = 0;
};

}  // namespace dw::fileserver

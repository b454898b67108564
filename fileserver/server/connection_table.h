// The server's connections: number, login name as created, the workstation's network and
// node, the time of login and last use, the session key and the counters its requests used.
// Numbers run from 1 to the table's capacity; a log-in takes the lowest free number. A
// workstation node holds at most one connection, whatever network number it claims.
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
// How many counters above the floor a connection remembers: requests in flight together may
// arrive in any order within this many.
inline constexpr size_t kCounterWindow = 64;

struct Connection {
    uint32_t number = 0;
    std::string loginName;
    uint32_t objectId = 0;
    ipx::NetworkNumber network{};
    ipx::NodeAddress node{};
    std::time_t loginTime = 0;
    std::time_t lastUse = 0;  // the last request it made (its log-in at first)
    // The session key: the server needs it to check and make MACs. Kept in the state folder,
    // which is the server's own (mode 0600 files in a 0700 folder).
    netware::SessionKey key{};
    // Counters taken: none at or below the floor, and the ones above it in `counters`.
    uint64_t counterFloor = 0;
    std::vector<uint64_t> counters;
    // The highest counter taken (the floor after a restart).
    uint64_t highestCounter() const;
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
    // The connection `number` when `node` is its workstation's node (the MAC is the caller's
    // to check).
    const Connection* at(uint32_t number, const ipx::NodeAddress& node) const;
    // Takes a request's counter for connection `number`: false when it was taken before or is
    // below the window, so that a request replayed is never answered twice.
    bool takeCounter(uint32_t number, uint64_t counter);
    bool remove(uint32_t number);
    // Notes a request of connection `number` at `when`.
    void used(uint32_t number, std::time_t when);
    // Ends the connection of the workstation at `node` (whatever its network), if it has one.
    bool removeAt(const ipx::NodeAddress& node);
    // How many connections an account (named ignoring case) holds.
    size_t countOf(const std::string& account) const;
    std::vector<Connection> all() const;
    size_t size() const { return used_; }
    size_t capacity() const { return slots_.size(); }

private:
    std::vector<std::optional<Connection>> slots_;
    size_t used_ = 0;
};

}  // namespace dw::fileserver

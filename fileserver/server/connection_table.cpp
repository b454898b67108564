#include "fileserver/server/connection_table.h"

namespace dw::fileserver {

const Connection* ConnectionTable::add(Connection connection) {
    for (size_t i = 0; i < slots_.size(); ++i) {
        if (slots_[i]) continue;
        connection.number = static_cast<uint32_t>(i + 1);
        slots_[i] = std::move(connection);
        ++used_;
        return &*slots_[i];
    }
    return nullptr;
}

bool ConnectionTable::restore(const Connection& connection) {
    if (connection.number == 0 || connection.number > slots_.size() || slots_[connection.number - 1]) return false;
    slots_[connection.number - 1] = connection;
    ++used_;
    return true;
}

const Connection* ConnectionTable::find(uint32_t number) const {
    if (number == 0 || number > slots_.size() || !slots_[number - 1]) return nullptr;
    return &*slots_[number - 1];
}

const Connection* ConnectionTable::authenticate(uint32_t number, const netware::SessionKey& key,
                                                const ipx::NodeAddress& node) const {
    const Connection* connection = find(number);
    if (!connection) return nullptr;
    // Every byte is compared, so the time taken tells nothing about a guessed key.
    const KeyHash hash = HashSessionKey(key);
    uint8_t difference = 0;
    for (size_t i = 0; i < hash.size(); ++i) difference |= static_cast<uint8_t>(hash[i] ^ connection->keyHash[i]);
    if (difference != 0 || connection->node != node) return nullptr;
    return connection;
}

bool ConnectionTable::remove(uint32_t number) {
    if (!find(number)) return false;
    slots_[number - 1].reset();
    --used_;
    return true;
}

void ConnectionTable::used(uint32_t number, std::time_t when) {
    if (number != 0 && number <= slots_.size() && slots_[number - 1]) slots_[number - 1]->lastUse = when;
}

bool ConnectionTable::removeAt(const ipx::NetworkNumber& network, const ipx::NodeAddress& node) {
    for (auto& slot : slots_) {
        if (slot && slot->network == network && slot->node == node) {
            slot.reset();
            --used_;
            return true;
        }
    }
    return false;
}

std::vector<Connection> ConnectionTable::all() const {
    std::vector<Connection> connections;
    for (const auto& slot : slots_) {
        if (slot) connections.push_back(*slot);
    }
    return connections;
}

}  // namespace dw::fileserver

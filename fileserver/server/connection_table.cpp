/*
 * Keeps connections in a fixed row of slots, where slot i holds number i + 1, so finding one by
 * number is an index and not a search. Adding, restoring and removing each adjust used_ along with
 * the slot, so that it stays the count of filled slots. Pointers handed out point into a slot and
 * are dead once its connection is removed.
 */
#include "fileserver/server/connection_table.h"

#include <algorithm>

namespace dw::fileserver {

// Without remembered counters the floor is the answer; max_element on an empty list would give
// nothing to read.
uint64_t Connection::highestCounter() const {
    return counters.empty() ? counterFloor
                            : std::max(counterFloor, *std::max_element(counters.begin(), counters.end()));
}

const Connection* ConnectionTable::add(Connection connection) {
    for (size_t i = 0; i < slots_.size(); ++i) {
        if (slots_[i]) continue;
        // The caller's number is overwritten: with slot 0 taken and slot 1 free the connection
        // becomes number 2.
        connection.number = static_cast<uint32_t>(i + 1);
        slots_[i] = std::move(connection);
        ++used_;
        return &*slots_[i];
    }
    return nullptr;
}

bool ConnectionTable::restore(const Connection& connection) {
    // The bounds are tested first, since number 0 would index before the first slot.
    if (connection.number == 0 || connection.number > slots_.size() || slots_[connection.number - 1]) return false;
    slots_[connection.number - 1] = connection;
    ++used_;
    return true;
}

const Connection* ConnectionTable::find(uint32_t number) const {
    if (number == 0 || number > slots_.size() || !slots_[number - 1]) return nullptr;
    return &*slots_[number - 1];
}

const Connection* ConnectionTable::at(uint32_t number, const ipx::NodeAddress& node) const {
    const Connection* connection = find(number);
    return connection && connection->node == node ? connection : nullptr;
}

bool ConnectionTable::takeCounter(uint32_t number, uint64_t counter) {
    if (!find(number)) return false;
    Connection& connection = *slots_[number - 1];
    auto& taken = connection.counters;
    // The floor starts at 0, so a counter of 0 is never accepted.
    if (counter <= connection.counterFloor || std::find(taken.begin(), taken.end(), counter) != taken.end()) {
        return false;
    }
    taken.push_back(counter);
    // After counters 1 to 64, taking 65 makes 65 entries: 1 is dropped and becomes the floor,
    // while 2 to 65 stay remembered.
    if (taken.size() > kCounterWindow) {
        // The lowest leaves the window and becomes the floor: nothing at or below it counts.
        auto lowest = std::min_element(taken.begin(), taken.end());
        connection.counterFloor = *lowest;
        taken.erase(lowest);
    }
    return true;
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

bool ConnectionTable::removeAt(const ipx::NodeAddress& node) {
    bool removed = false;
    for (auto& slot : slots_) {
        if (slot && slot->node == node) {
            slot.reset();
            --used_;
            removed = true;
        }
    }
    return removed;
}

size_t ConnectionTable::countOf(const std::string& account) const {
    return static_cast<size_t>(std::count_if(slots_.begin(), slots_.end(), [&](const auto& slot) {
        return slot && netware::SameName(slot->loginName, account);
    }));
}

// Returns copies, so a caller may remove connections while walking the list.
std::vector<Connection> ConnectionTable::all() const {
    std::vector<Connection> connections;
    for (const auto& slot : slots_) {
        if (slot) connections.push_back(*slot);
    }
    return connections;
}

}  // namespace dw::fileserver

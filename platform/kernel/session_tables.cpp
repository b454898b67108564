#include "platform/kernel/session_tables.h"

#include <cstdio>
#include <cstdlib>

namespace dw::kernel {

size_t SessionTables::NextId() {
    static std::atomic<size_t> next{0};  // numbers of types, not state: they outlive sessions
    const size_t id = next.fetch_add(1);
    if (id >= kMaxTables) {
        std::fputs("SessionTables: more kinds of session table than kMaxTables\n", stderr);
        std::abort();
    }
    return id;
}

void* SessionTables::make(size_t id, void* (*create)(), void (*destroy)(void*)) {
    std::lock_guard lock(mutex_);
    if (void* table = slots_[id].load(std::memory_order_acquire)) return table;
    void* table = create();
    made_.push_back(Made{id, table, destroy});
    slots_[id].store(table, std::memory_order_release);
    return table;
}

void SessionTables::clear() {
    for (;;) {
        Made last{};
        {
            std::lock_guard lock(mutex_);
            if (made_.empty()) return;
            last = made_.back();
            made_.pop_back();
        }
        // The slot keeps the table while it goes, so that its destructor can still reach it.
        last.destroy(last.table);
        slots_[last.id].store(nullptr, std::memory_order_release);
    }
}

}  // namespace dw::kernel

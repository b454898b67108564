// The tables a stand-in keeps for one session of the platform, and which record of them is
// current. Each stand-in has one state record (kernel::KernelState, user::UserState, ...) that
// owns a SessionTables and is reached through one accessor of its own; the platform session
// makes one record of each at start-up and destroys them at its end, so ending a session is a
// destructor and no table can be left out of it.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <mutex>
#include <vector>

namespace dw::kernel {

// A table of any type, made on first use and owned from then on: `get<TimerTable>()` gives the
// record's one TimerTable. Lookups are lock-free (other threads post messages); making one takes
// a lock.
class SessionTables {
public:
    SessionTables() = default;
    SessionTables(const SessionTables&) = delete;
    SessionTables& operator=(const SessionTables&) = delete;
    ~SessionTables() { clear(); }

    template <class T>
    T& get() {
        const size_t id = IdOf<T>();
        if (void* table = slots_[id].load(std::memory_order_acquire)) return *static_cast<T*>(table);
        return *static_cast<T*>(make(
            id, [] { return static_cast<void*>(new T); }, [](void* table) { delete static_cast<T*>(table); }));
    }

    // Destroys every table, the last made first. A table's destructor may reach another table
    // of the record: one already destroyed is made afresh and destroyed in turn.
    void clear();

private:
    static constexpr size_t kMaxTables = 64;
    struct Made {
        size_t id;
        void* table;
        void (*destroy)(void*);
    };

    template <class T>
    static size_t IdOf() {
        static const size_t id = NextId();  // a number per type, the same in every record
        return id;
    }
    static size_t NextId();
    void* make(size_t id, void* (*create)(), void (*destroy)(void*));

    std::array<std::atomic<void*>, kMaxTables> slots_{};
    std::recursive_mutex mutex_;  // a table's constructor may make another
    std::vector<Made> made_;
};

// Which record of a stand-in is current: the newest alive. A record holds a CurrentRecord as
// its first member, so it is current from before its constructor runs until after its
// destructor has run. The stand-in's accessor gives the current record; while none is alive
// (tests that drive one stand-in without starting the platform), a record of its own.
template <class Record>
class CurrentRecord {
public:
    explicit CurrentRecord(Record* record) : previous_(current_.exchange(record)) {}
    CurrentRecord(const CurrentRecord&) = delete;
    CurrentRecord& operator=(const CurrentRecord&) = delete;
    ~CurrentRecord() { current_.store(previous_); }

    static Record* Get() { return current_.load(std::memory_order_acquire); }

private:
    static inline std::atomic<Record*> current_{nullptr};
    Record* previous_;
};

}  // namespace dw::kernel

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

// A stand-in's record of one session: its tables, current from before they are made until after
// they are gone. `Tag` tells the stand-ins' records apart (controls::ControlsState is
// StateRecord<controls::ControlsTag>, ...); each stand-in's State() gives its current record.
template <class Tag>
class StateRecord {
public:
    StateRecord() = default;
    StateRecord(const StateRecord&) = delete;
    StateRecord& operator=(const StateRecord&) = delete;
    // The tables go while this record is still current, so that one that reaches another in
    // its destructor finds it.
    ~StateRecord() { tables_.clear(); }

    template <class T>
    T& table() {
        return tables_.get<T>();
    }

    // The record of the running session; nullptr while none is alive.
    static StateRecord* Current() { return CurrentRecord<StateRecord>::Get(); }

    // The record of the running session or, while none is alive (tests that drive one stand-in
    // alone), one of the process's own: destroyed at exit when `destroyedAtExit` (its tables run
    // a thread that must stop before the process ends), never otherwise (its tables may reach
    // other stand-ins' tables, which are not torn down at exit either).
    static StateRecord& CurrentOrAlone(bool destroyedAtExit) {
        if (StateRecord* state = Current()) return *state;
        if (destroyedAtExit) {
            static StateRecord alone;
            return alone;
        }
        static auto* alone = new StateRecord;
        return *alone;
    }

private:
    CurrentRecord<StateRecord> current_{this};
    SessionTables tables_;
};

}  // namespace dw::kernel

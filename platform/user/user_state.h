// What USER keeps for one session: windows and classes, the queue, timers, hooks, activation and
// focus, input with the keys held, the cursor, registered messages, system menus, message boxes,
// painting, the caption font and system-colour brushes, window procedure addresses, and the test
// keyboard's held modifiers. Each file keeps its own table in the record (`State().table<T>()`);
// the platform session makes one UserState after GDI and destroys it before GDI, so no window,
// message or key of one session reaches the next.
//
// Not in it: the count of clean-end requests, which a signal handler may write at any moment,
// even between sessions (user/clean_end.cpp keeps the count seen at the session's start).
#pragma once

#include "platform/kernel/session_tables.h"

namespace dw::user {

class UserState {
public:
    // Sets USER up on the calling thread, which becomes the one thread that uses it: the system
    // classes, the desktop window, the cursor, GDI's surface-changed callback. Needs the screen
    // (video) and GDI of the session.
    UserState();
    // An empty record, without system classes or desktop: what USER has outside a session.
    struct Alone {};
    explicit UserState(Alone) {}
    UserState(const UserState&) = delete;
    UserState& operator=(const UserState&) = delete;
    // Drops every window, class, timer, hook and queued message without sending a message.
    ~UserState();

    template <class T>
    T& table() {
        return tables_.get<T>();
    }

private:
    kernel::CurrentRecord<UserState> current_{this};
    kernel::SessionTables tables_;
};

// The record of the running session; outside one, a record that serves every use.
UserState& State();

}  // namespace dw::user

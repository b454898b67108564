// What the NetWare shell keeps for one session: its connection to the file server, the preferred
// connection and the background thread that answers questions for the program. The platform
// session makes one NetWareState last and destroys it first, so the thread, which posts to the
// program's windows, is stopped before anything it uses.
#pragma once

#include "platform/kernel/session_tables.h"

namespace dw::netware {

class NetWareState {
public:
    NetWareState();
    NetWareState(const NetWareState&) = delete;
    NetWareState& operator=(const NetWareState&) = delete;
    ~NetWareState();

    template <class T>
    T& table() {
        return tables_.get<T>();
    }

private:
    kernel::CurrentRecord<NetWareState> current_{this};
    kernel::SessionTables tables_;
};

// The record of the running session; while none runs (tests of this stand-in alone), one that
// serves every use outside a session.
NetWareState& State();

}  // namespace dw::netware

// What IPX keeps for one session: the IPX use with its sockets, posted listens and sends, and its
// receiving thread. The platform session makes one IpxState after USER and destroys it before
// USER, so the thread, which calls the program's event service routines, is stopped first.
#pragma once

#include "platform/kernel/session_tables.h"

namespace dw::ipx {

class IpxState {
public:
    IpxState();
    IpxState(const IpxState&) = delete;
    IpxState& operator=(const IpxState&) = delete;
    ~IpxState();

    template <class T>
    T& table() {
        return tables_.get<T>();
    }

private:
    kernel::CurrentRecord<IpxState> current_{this};
    kernel::SessionTables tables_;
};

// The record of the running session; while none runs (tests of this stand-in alone), one that
// serves every use outside a session.
IpxState& State();

}  // namespace dw::ipx

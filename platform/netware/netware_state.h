// What the NetWare shell keeps for one session: its connection to the file server, the preferred
// connection and the background thread that answers questions for the program. The platform
// session makes one NetWareState last and destroys it first, so the thread, which posts to the
// program's windows, is stopped before anything it uses.
#pragma once

#include "platform/kernel/session_tables.h"

namespace dw::netware {

using NetWareState = kernel::StateRecord<struct NetWareTag>;

// The record of the running session, or the process's own outside a session, stopped at exit with
// its thread.
inline NetWareState& State() { return NetWareState::CurrentOrAlone(true); }

}  // namespace dw::netware

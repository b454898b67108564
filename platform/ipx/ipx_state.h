// What IPX keeps for one session: the IPX use with its sockets, posted listens and sends, and its
// receiving thread. The platform session makes one IpxState after USER and destroys it before
// USER, so the thread, which calls the program's event service routines, is stopped first.
#pragma once

#include "platform/kernel/session_tables.h"

namespace dw::ipx {

using IpxState = kernel::StateRecord<struct IpxTag>;

// The record of the running session, or the process's own outside a session, stopped at exit with
// its thread.
inline IpxState& State() { return IpxState::CurrentOrAlone(true); }

}  // namespace dw::ipx

// What the dialog manager keeps for one session: the state of each dialog and the test hook
// called while a dialog box waits. The platform session makes one DialogsState at start-up and
// destroys it at its end.
#pragma once

#include "platform/kernel/session_tables.h"

namespace dw::dialogs {

using DialogsState = kernel::StateRecord<struct DialogsTag>;

// The record of the running session, or the process's own outside a session.
inline DialogsState& State() { return DialogsState::CurrentOrAlone(false); }

}  // namespace dw::dialogs

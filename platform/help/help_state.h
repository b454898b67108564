// What help keeps for one session: its window. The platform session makes one HelpState at
// start-up and destroys it at its end.
#pragma once

#include "platform/kernel/session_tables.h"

namespace dw::help {

using HelpState = kernel::StateRecord<struct HelpTag>;

// The record of the running session, or the process's own outside a session.
inline HelpState& State() { return HelpState::CurrentOrAlone(false); }

}  // namespace dw::help

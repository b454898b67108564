// What the 3D look keeps for one session: its kit (the programs registered, the windows it
// subclassed). The platform session makes one Ctl3dState at start-up and destroys it at its end.
#pragma once

#include "platform/kernel/session_tables.h"

namespace dw::ctl3d {

using Ctl3dState = kernel::StateRecord<struct Ctl3dTag>;

// The record of the running session, or the process's own outside a session.
inline Ctl3dState& State() { return Ctl3dState::CurrentOrAlone(false); }

}  // namespace dw::ctl3d

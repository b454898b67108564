// What the controls keep for one session: the scroll ranges of windows and the clipboard. The
// platform session makes one ControlsState at start-up and destroys it at its end.
#pragma once

#include "platform/kernel/session_tables.h"

namespace dw::controls {

using ControlsState = kernel::StateRecord<struct ControlsTag>;

// The record of the running session, or the process's own outside a session.
inline ControlsState& State() { return ControlsState::CurrentOrAlone(false); }

}  // namespace dw::controls

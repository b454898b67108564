// What GDI keeps for one session: its objects (pens, brushes, fonts, bitmaps, DCs), the window
// DCs open on each window and the icons loaded from resources. The platform session makes one
// GdiState at start-up and destroys it at its end, so no object of one session reaches the next.
//
// Not in it, being caches of the process that hold nothing of a session: the FreeType library
// and its faces, the font files found, the text DrawText rendered and its scratch surface.
#pragma once

#include "platform/kernel/session_tables.h"

namespace dw::gdi {

using GdiState = kernel::StateRecord<struct GdiTag>;

// The record of the running session, or the process's own outside a session.
inline GdiState& State() { return GdiState::CurrentOrAlone(false); }

}  // namespace dw::gdi

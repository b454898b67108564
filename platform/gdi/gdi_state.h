// What GDI keeps for one session: its objects (pens, brushes, fonts, bitmaps, DCs), the window
// DCs open on each window and the icons loaded from resources. The platform session makes one
// GdiState at start-up and destroys it at its end, so no object of one session reaches the next.
//
// Not in it, being caches of the process that hold nothing of a session: the FreeType library
// and its faces, the font files found, the text DrawText rendered and its scratch surface.
#pragma once

#include "platform/kernel/session_tables.h"

namespace dw::gdi {

class GdiState {
public:
    GdiState();
    GdiState(const GdiState&) = delete;
    GdiState& operator=(const GdiState&) = delete;
    ~GdiState();

    template <class T>
    T& table() {
        return tables_.get<T>();
    }

private:
    kernel::CurrentRecord<GdiState> current_{this};
    kernel::SessionTables tables_;
};

// The record of the running session; while none runs (tests of this stand-in alone), one that
// serves every use outside a session.
GdiState& State();

}  // namespace dw::gdi

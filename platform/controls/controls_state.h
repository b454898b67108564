// What the controls keep for one session: the scroll ranges of windows and the clipboard. The
// platform session makes one ControlsState at start-up and destroys it at its end.
#pragma once

#include "platform/kernel/session_tables.h"

namespace dw::controls {

class ControlsState {
public:
    ControlsState();
    ControlsState(const ControlsState&) = delete;
    ControlsState& operator=(const ControlsState&) = delete;
    ~ControlsState();

    template <class T>
    T& table() {
        return tables_.get<T>();
    }

private:
    kernel::CurrentRecord<ControlsState> current_{this};
    kernel::SessionTables tables_;
};

// The record of the running session; while none runs (tests of this stand-in alone), one that
// serves every use outside a session.
ControlsState& State();

}  // namespace dw::controls

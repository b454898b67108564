// What the dialog manager keeps for one session: the state of each dialog and the test hook
// called while a dialog box waits. The platform session makes one DialogsState at start-up and
// destroys it at its end.
#pragma once

#include "platform/kernel/session_tables.h"

namespace dw::dialogs {

class DialogsState {
public:
    DialogsState();
    DialogsState(const DialogsState&) = delete;
    DialogsState& operator=(const DialogsState&) = delete;
    ~DialogsState();

    template <class T>
    T& table() {
        return tables_.get<T>();
    }

private:
    kernel::CurrentRecord<DialogsState> current_{this};
    kernel::SessionTables tables_;
};

// The record of the running session; while none runs (tests of this stand-in alone), one that
// serves every use outside a session.
DialogsState& State();

}  // namespace dw::dialogs

#include "platform/dialogs/dialogs_state.h"

namespace dw::dialogs {

DialogsState::DialogsState() = default;

DialogsState::~DialogsState() {
    // The tables go while this record is still current, so that one that reaches another in
    // its destructor finds it.
    tables_.clear();
}

DialogsState& State() {
    if (DialogsState* state = kernel::CurrentRecord<DialogsState>::Get()) return *state;
    // Never destroyed, as the tables were before sessions had records: what it holds may
    // reach other stand-ins' tables, which are not torn down at exit either.
    static auto* alone = new DialogsState;
    return *alone;
}

}  // namespace dw::dialogs

#include "platform/controls/controls_state.h"

namespace dw::controls {

ControlsState::ControlsState() = default;

ControlsState::~ControlsState() {
    // The tables go while this record is still current, so that one that reaches another in
    // its destructor finds it.
    tables_.clear();
}

ControlsState& State() {
    if (ControlsState* state = kernel::CurrentRecord<ControlsState>::Get()) return *state;
    // Never destroyed, as the tables were before sessions had records: what it holds may
    // reach other stand-ins' tables, which are not torn down at exit either.
    static auto* alone = new ControlsState;
    return *alone;
}

}  // namespace dw::controls

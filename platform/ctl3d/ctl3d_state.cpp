#include "platform/ctl3d/ctl3d_state.h"

namespace dw::ctl3d {

Ctl3dState::Ctl3dState() = default;

Ctl3dState::~Ctl3dState() {
    // The tables go while this record is still current, so that one that reaches another in
    // its destructor finds it.
    tables_.clear();
}

Ctl3dState& State() {
    if (Ctl3dState* state = kernel::CurrentRecord<Ctl3dState>::Get()) return *state;
    // Never destroyed, as the tables were before sessions had records: what it holds may
    // reach other stand-ins' tables, which are not torn down at exit either.
    static auto* alone = new Ctl3dState;
    return *alone;
}

}  // namespace dw::ctl3d

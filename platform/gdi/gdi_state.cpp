#include "platform/gdi/gdi_state.h"

namespace dw::gdi {

GdiState::GdiState() = default;

GdiState::~GdiState() {
    // The tables go while this record is still current, so that one that reaches another in
    // its destructor finds it.
    tables_.clear();
}

GdiState& State() {
    if (GdiState* state = kernel::CurrentRecord<GdiState>::Get()) return *state;
    // Never destroyed, as the tables were before sessions had records: what it holds may
    // reach other stand-ins' tables, which are not torn down at exit either.
    static auto* alone = new GdiState;
    return *alone;
}

}  // namespace dw::gdi

#include "platform/help/help_state.h"

namespace dw::help {

HelpState::HelpState() = default;

HelpState::~HelpState() {
    // The tables go while this record is still current, so that one that reaches another in
    // its destructor finds it.
    tables_.clear();
}

HelpState& State() {
    if (HelpState* state = kernel::CurrentRecord<HelpState>::Get()) return *state;
    // Never destroyed, as the tables were before sessions had records: what it holds may
    // reach other stand-ins' tables, which are not torn down at exit either.
    static auto* alone = new HelpState;
    return *alone;
}

}  // namespace dw::help

#include "platform/ipx/ipx_state.h"

namespace dw::ipx {

IpxState::IpxState() = default;

IpxState::~IpxState() {
    // The tables go while this record is still current, so that one that reaches another in
    // its destructor finds it.
    tables_.clear();
}

IpxState& State() {
    if (IpxState* state = kernel::CurrentRecord<IpxState>::Get()) return *state;
    // Destroyed at exit, so that its thread is stopped before the process ends.
    static IpxState alone;
    return alone;
}

}  // namespace dw::ipx

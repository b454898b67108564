#include "platform/netware/netware_state.h"

namespace dw::netware {

NetWareState::NetWareState() = default;

NetWareState::~NetWareState() {
    // The tables go while this record is still current, so that one that reaches another in
    // its destructor finds it.
    tables_.clear();
}

NetWareState& State() {
    if (NetWareState* state = kernel::CurrentRecord<NetWareState>::Get()) return *state;
    // Destroyed at exit, so that its thread is stopped before the process ends.
    static NetWareState alone;
    return alone;
}

}  // namespace dw::netware

// What the 3D look keeps for one session: its kit (the programs registered, the windows it
// subclassed). The platform session makes one Ctl3dState at start-up and destroys it at its end.
#pragma once

#include "platform/kernel/session_tables.h"

namespace dw::ctl3d {

class Ctl3dState {
public:
    Ctl3dState();
    Ctl3dState(const Ctl3dState&) = delete;
    Ctl3dState& operator=(const Ctl3dState&) = delete;
    ~Ctl3dState();

    template <class T>
    T& table() {
        return tables_.get<T>();
    }

private:
    kernel::CurrentRecord<Ctl3dState> current_{this};
    kernel::SessionTables tables_;
};

// The record of the running session; while none runs (tests of this stand-in alone), one that
// serves every use outside a session.
Ctl3dState& State();

}  // namespace dw::ctl3d

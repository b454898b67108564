// What help keeps for one session: its window. The platform session makes one HelpState at
// start-up and destroys it at its end.
#pragma once

#include "platform/kernel/session_tables.h"

namespace dw::help {

class HelpState {
public:
    HelpState();
    HelpState(const HelpState&) = delete;
    HelpState& operator=(const HelpState&) = delete;
    ~HelpState();

    template <class T>
    T& table() {
        return tables_.get<T>();
    }

private:
    kernel::CurrentRecord<HelpState> current_{this};
    kernel::SessionTables tables_;
};

// The record of the running session; while none runs (tests of this stand-in alone), one that
// serves every use outside a session.
HelpState& State();

}  // namespace dw::help

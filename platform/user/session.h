// Session state of USER modules that have no header of their own, reset by Shutdown.
#pragma once

namespace dw::user {

void ResetHooks();
void ResetRegisteredMessages();

}  // namespace dw::user

// The start of the dialog manager, its controls, the 3-D kit and help in a USER session:
// platform start-up calls it once USER is up.
#pragma once

namespace dw::dialogs {

// Registers their classes and starts what they keep for the session afresh.
void StartDialogManager();

}  // namespace dw::dialogs
